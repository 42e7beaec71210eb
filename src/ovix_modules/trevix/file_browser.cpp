#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "trevix/files.h"
#include "zuvo/text.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace trevix {

namespace {

bool pruned(const QString& name, bool prune_system) {
    if (name.startsWith(QLatin1Char('.'))) return true;
    if (!prune_system) return false;
    static const QStringList names = {"Windows", "System32", "$Recycle.Bin", "node_modules", "__pycache__"};
    return names.contains(name);  // exact case
}

QString join(const QString& dir, const QString& name) {
    if (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))) return dir + name;
    return dir + QDir::separator() + name;
}

struct Walk {
    const std::function<bool(const QString&)>& match;
    bool prune_system;
    long long max_results;
    QStringList& out;

    // True when the limit is reached.
    bool folder(const QString& dir) {
        QStringList subdirs;
#ifndef _WIN32
        const QByteArray native = QFile::encodeName(dir);
        DIR* d = opendir(native.constData());
        if (!d) return false;
        while (dirent* e = readdir(d)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            bool is_dir = false;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN || type == DT_LNK) {
                struct stat sb;
                const QByteArray full = native + '/' + n;
                const bool follows = stat(full.constData(), &sb) == 0;
                if (follows && S_ISDIR(sb.st_mode)) {
                    if (type == DT_LNK) continue;  // links to folders are not followed
                    is_dir = true;
                }
            } else {
                is_dir = type == DT_DIR;
            }
            const QString name = QFile::decodeName(n);
            if (is_dir) {
                subdirs << name;
                continue;
            }
            if (match(name)) {
                out << join(dir, name);
                if ((long long)out.size() >= max_results) {
                    closedir(d);
                    return true;
                }
            }
        }
        closedir(d);
#else
        const QFileInfoList entries = QDir(dir).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo& fi : entries) {
            if (fi.isDir()) {
                if (!fi.isSymLink()) subdirs << fi.fileName();
                continue;
            }
            if (match(fi.fileName())) {
                out << join(dir, fi.fileName());
                if ((long long)out.size() >= max_results) return true;
            }
        }
#endif
        for (const QString& s : subdirs) {
            if (pruned(s, prune_system)) continue;
            if (folder(join(dir, s))) return true;
        }
        return false;
    }
};

QString home() { return QDir::homePath(); }

}  // namespace

QStringList FileBrowser::_roots() {
    QStringList roots;
    roots << QDir::currentPath();
    for (const char* sub : {"Desktop", "Documents", "Downloads", "Pictures", "Videos"}) {
        const QString p = QDir(home()).filePath(QLatin1String(sub));
        if (QFileInfo(p).exists()) roots.insert(1, QDir::toNativeSeparators(p));
    }
#ifdef _WIN32
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString drive = QString(QLatin1Char(c)) + QStringLiteral(":\\");
        if (QFileInfo::exists(drive)) roots << drive;
    }
#endif
    return roots;
}

QStringList FileBrowser::search(const QStringList& roots, const std::function<bool(const QString&)>& match,
                                bool prune_system, long long max_results) {
    QStringList out;
    Walk w{match, prune_system, max_results, out};
    for (const QString& root : roots)
        if (w.folder(root)) break;
    return out;
}

QStringList FileBrowser::find_file(const QString& name, long long max_results) {
    const QString q = name.toLower();
    return search(_roots(), [&q](const QString& n) { return n.toLower().contains(q); }, true, max_results);
}

QStringList FileBrowser::find_pdfs(long long max_results) {
    return search(_roots(), [](const QString& n) { return n.toLower().endsWith(QLatin1String(".pdf")); }, false,
                  max_results);
}

QString FileBrowser::list_folder(const QString& path) {
    const QString where = path.isEmpty() ? QStringLiteral(".") : path;
    const QFileInfo info(where);
    if (!info.exists()) return QStringLiteral("Folder not found: ") + path;
    if (!info.isDir()) throw std::runtime_error("[Errno 20] Not a directory: '" + zuvo::u8(path) + "'");
    if (!info.isReadable() || !info.isExecutable()) return QStringLiteral("Permission denied: ") + path;
    QDir dir(where);
#ifndef _WIN32
    const QDir::SortFlags sort = QDir::Name;
#else
    const QDir::SortFlags sort = QDir::Name | QDir::IgnoreCase;
#endif
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, sort);
    QStringList folders, files;
    QList<qint64> sizes;
    for (const QFileInfo& fi : entries) {
        if (fi.fileName().startsWith(QLatin1Char('.'))) continue;
        if (fi.isDir()) folders << fi.fileName();
        else if (fi.isFile()) {
            files << fi.fileName();
            sizes << fi.size();
        }
    }
    QStringList lines{QStringLiteral("📂 ") + path};
    if (!folders.isEmpty()) {
        lines << QStringLiteral("Folders (%1):").arg(folders.size());
        for (int i = 0; i < folders.size() && i < 15; ++i) lines << QStringLiteral("  📁 ") + folders[i];
    }
    if (!files.isEmpty()) {
        lines << QStringLiteral("Files (%1):").arg(files.size());
        for (int i = 0; i < files.size() && i < 25; ++i) {
            const qint64 s = sizes[i];
            const QString size = s > 1024 ? QString::number(s / 1024) + QStringLiteral("KB)") : QString::number(s) + QStringLiteral("B)");
            lines << QStringLiteral("  📄 ") + files[i] + QStringLiteral(" (") + size;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString FileBrowser::recent_files() {
    QStringList lines{QStringLiteral("📁 Recent Files:")};
    QStringList folders;
    for (const char* sub : {"Desktop", "Documents", "Downloads"}) folders << QDir(home()).filePath(QLatin1String(sub));
    folders << QDir::currentPath();
    for (const QString& folder : folders) {
        if (!QFileInfo(folder).exists()) continue;
        QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        auto key = [](const QFileInfo& fi) -> double {
            return fi.isFile() ? double(fi.lastModified().toMSecsSinceEpoch()) : 0.0;
        };
        std::vector<std::pair<double, QFileInfo>> keyed;
        for (const QFileInfo& fi : entries) keyed.emplace_back(key(fi), fi);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (keyed.size() > 5) keyed.resize(5);
        if (keyed.empty()) continue;
        lines << QStringLiteral("\n📂 ") + QFileInfo(folder).fileName() + QStringLiteral("/");
        for (const auto& [k, fi] : keyed)
            if (fi.isFile()) lines << QStringLiteral("  • ") + fi.fileName();
    }
    return lines.join(QLatin1Char('\n'));
}

QString extension_of(const QString& path) {
    QString name = path;
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1) return QString();
    // Python splitext: leading dots of the name never start an extension.
    int lead = 0;
    while (lead < name.size() && name[lead] == QLatin1Char('.')) ++lead;
    if (dot < lead) return QString();
    return name.mid(dot).toLower();
}

}  // namespace trevix
