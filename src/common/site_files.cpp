#include "zuvo/site_files.h"

#include <QDir>
#include <QFileInfo>

namespace zuvo {
namespace {

bool stays_home(const QString& name) {
    return name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String(".zuvo-coder"));
}

void walk(const QDir& dir, const QString& prefix, QStringList& out) {
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QFileInfoList folders;
    for (const QFileInfo& fi : entries) {
        if (fi.isSymLink() || stays_home(fi.fileName())) continue;
        if (fi.isDir()) folders << fi;
        else if (fi.isFile()) out << prefix + fi.fileName();
    }
    for (const QFileInfo& fi : folders) walk(QDir(fi.absoluteFilePath()), prefix + fi.fileName() + QLatin1Char('/'), out);
}

}  // namespace

QStringList site_files(const QString& folder) {
    QStringList out;
    const QFileInfo root(folder);
    if (!root.isDir() || root.isSymLink()) return out;
    walk(QDir(root.absoluteFilePath()), QString(), out);
    return out;
}

}  // namespace zuvo
