#pragma once
// Studio project folders under one root, their site record ".zuvo-site.json", and the read
// operations the studio shares: reading text, page titles, listings and relative ages.
#include <QString>
#include <QStringList>
#include <vector>

namespace calvast {

extern const QString META;  // ".zuvo-site.json"

// The studio root: "Studio" in the user's data folder, owner-only. A "Projects/Studio" beside
// the calvast library (where older builds kept the sites) that this user owns is moved in the
// first time the root is asked for in a process.
QString studio_dir();
// Tests move the root; an empty text restores the default.
void set_studio_dir(const QString& dir);
// Tests put the program's folder (where the old root lay) elsewhere; empty restores the library's.
void set_program_dir(const QString& dir);

struct ProjectEntry {
    QString dir;
    QString title;
    QString brief;
    double mtime = 0;
    int files = 0;
};

// Creates the root and "<slug>-%m%d-%H%M%S" under it and writes a fresh record.
// Throws std::runtime_error when the folder or the record cannot be made.
QString new_project_dir(const QString& prompt);
// Stamps `updated` (and appends a non-empty `edit`); keeps unknown members. Never fails.
void touch_meta(const QString& d, const QString& edit = QString());
// Project folders, newest first, at most `limit`.
std::vector<ProjectEntry> list_projects(int limit = 60);
// Editable files of a project, index.html, style.css, script.js first; at most 24.
QStringList project_files(const QString& d);
// Removes a project folder for good. Symbolic links are removed, never followed; a path that
// is not a real folder directly under the studio root is left alone. False when nothing went.
bool remove_project(const QString& d);
// Removes a project folder that holds nothing but its site record (and the agent's work folder):
// what a build leaves when it ends before any file was written. True when it went.
bool remove_if_empty(const QString& d);

// Whole file as text (lossy UTF-8, LF line ends), cut to `limit` characters; "" on failure.
QString _read(const QString& p, int limit = 400000);
QString _title_of(const QString& html);
QString _slug(const QString& text, int n = 26);
QString ago(double ts);

// The three lines of a site in the sites list: title, start of the brief, age and file count.
QString site_row_text(const ProjectEntry& e);

}  // namespace calvast
