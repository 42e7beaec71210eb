#pragma once
// The user's own data folder: memories, face files, photos and the other records of one user,
// kept out of the program's folder (which other users may share and which may be read-only).
#include <QString>

namespace zuvo {

// This user's data folder of the program, the same for every entry program:
// $XDG_DATA_HOME/zuvo, else ~/.local/share/zuvo. Not made here.
QString user_data_dir();

// `name` inside the user's data folder, made owner-only (the data folder too). A folder of
// that name in `beside` (the program's folder) that this user owns is moved in first, with a
// console line under `tag`; one that is a link or another user's is left, said on the console.
// When the data folder holds one with data already, that one is used and the old one left;
// until a move has completed (the folder in the data folder cannot be used, or the move failed
// part-way) the old folder is returned and used, and the console says why. Returns the folder, or empty with *error saying why none can be used.
QString user_data_folder(const QString& name, const QString& beside, const QString& tag, QString* error = nullptr);

// A folder for files that hold the user's words, memory, tasks, faces or tokens: made 0700
// when missing (its parents as usual); set to 0700 when it is this user's and lets others in,
// and then (and at its first use in the process) the files in it made owner-only. A folder
// that cannot be changed (read-only, another user's, no modes) is used as it is: a failed
// change is only said on the console under `tag`, once. False with *error when there is no
// folder at `dir` and none can be made (a file or a dangling link there, a parent that cannot
// be made).
bool make_private_folder(const QString& dir, const QString& tag, QString* error = nullptr);

}  // namespace zuvo
