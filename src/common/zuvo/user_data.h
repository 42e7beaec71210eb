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
// console line under `tag`; when the data folder holds a non-empty one already, the old one
// stays where it is (said on the console). Returns the folder, or empty with *error set when
// it cannot be made.
QString user_data_folder(const QString& name, const QString& beside, const QString& tag, QString* error = nullptr);

}  // namespace zuvo
