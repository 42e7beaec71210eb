#pragma once
// Which files of a site folder leave the machine (a repository push, a deploy's staged copy).
#include <QString>
#include <QStringList>

namespace zuvo {

// Relative paths ("/" between the parts) of the regular files under `folder`, at every depth:
// the folder's own files first, by name, then each sub-folder's in name order. Links are never
// followed or listed (they may point out of the site); hidden names (a part starting with ".",
// the site record among them) and the coding agent's work folder ".zuvo-coder" stay home.
// Empty when `folder` is no folder or is itself a link.
QStringList site_files(const QString& folder);

}  // namespace zuvo
