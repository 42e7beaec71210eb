#pragma once
// How many descriptors a process (this one when `pid` is 0) holds open on one file, from
// /proc/<pid>/fd: a database's open connections, for example. Linux only.
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace zuvo::test {

inline int open_count(const QString& path, qint64 pid = 0) {
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty()) return 0;
    const QDir fds(pid ? QStringLiteral("/proc/%1/fd").arg(pid) : QStringLiteral("/proc/self/fd"));
    int n = 0;
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == file) ++n;
    return n;
}

}  // namespace zuvo::test
