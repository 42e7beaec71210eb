#pragma once
// Zip export of a project folder.
#include <QString>

namespace calvast {

// Writes a Deflate zip of the folder's files (hidden files and the agent's work folder left
// out; symbolic links never followed) to `target`. The archive is made under a temporary name
// beside the target and renamed over it only once complete, so a failed export leaves the old
// file as it was. Returns false with a reason in *error.
bool export_site(const QString& folder, const QString& target, QString* error = nullptr);

}  // namespace calvast
