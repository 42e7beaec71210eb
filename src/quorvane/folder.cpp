// Folder listing.
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "internal.h"
#include "quorvane.h"
#include "zuvo/text.h"

namespace quorvane {

using zuvo::u8;

namespace {

QString icon_for(const QString& name) {
    const QString kind = kind_text(name);
    static const std::pair<const char*, const char*> icons[] = {
        {".pdf", "📕"}, {".docx", "📘"}, {".xlsx", "📗"}, {".pptx", "📙"}, {".mp3", "🎵"},
        {".mp4", "🎬"}, {".jpg", "🖼"}, {".png", "🖼"}, {".zip", "🗜"}, {".exe", "⚙"}};
    for (const auto& [ext, icon] : icons)
        if (kind == QLatin1String(ext)) return QString::fromUtf8(icon);
    return QStringLiteral("📄");
}

QString size_text(qint64 bytes) {
    if (bytes > 1024) return kb_text(bytes) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" B");
}

// Names directly in a folder in the file system's order; throws like listdir.
QStringList list_names(const QString& folder) {
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d) {
        const int e = errno;
        throw std::runtime_error("[Errno " + std::to_string(e) + "] " + std::strerror(e) + ": '" + u8(folder) + "'");
    }
    QStringList out;
    while (dirent* ent = ::readdir(d)) {
        const QString n = QFile::decodeName(ent->d_name);
        if (n == QLatin1String(".") || n == QLatin1String("..")) continue;
        out << n;
    }
    ::closedir(d);
    return out;
}

void sort_code_points(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return u8(a) < u8(b); });
}

}  // namespace

bool _is_hidden(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isHidden();
}

QString folder_read(const QString& folder_path, bool show_hidden, const QString& file_type) {
    QString target;
    if (!folder_path.isEmpty()) {
        target = _resolve_path(folder_path);
    } else {
        const Json v = location_get("active_folder");
        target = v.is_string() ? zuvo::qs(v.get<std::string>()) : QString();
    }
    if (target.isEmpty()) target = QDir::currentPath();
    if (!QFileInfo::exists(target)) return QStringLiteral("❌ Folder nahi mila: ") + target;

    QStringList names = list_names(target);
    if (!show_hidden) {
        QStringList kept;
        for (const QString& n : names) {
            if (n.startsWith(QLatin1Char('.'))) continue;
            if (_is_hidden(join_path(target, n))) continue;
            kept << n;
        }
        names = kept;
    }
    if (!file_type.isEmpty()) {
        const QString want = file_type.toLower();
        QStringList kept;
        for (const QString& n : names)
            if (n.toLower().endsWith(want)) kept << n;
        names = kept;
    }
    QStringList folders, files;
    for (const QString& n : names) {
        const QFileInfo info(join_path(target, n));
        if (info.isDir())
            folders << n;
        else if (info.isFile())
            files << n;
    }
    sort_code_points(folders);
    sort_code_points(files);

    QStringList lines;
    lines << QStringLiteral("📁 ") + target;
    lines << QStringLiteral("   ") + QString::number(folders.size()) + QStringLiteral(" folders, ") + QString::number(files.size()) +
                 QStringLiteral(" files\n");
    for (int i = 0; i < folders.size() && i < 20; ++i) lines << QStringLiteral("  📂 ") + folders[i] + QLatin1Char('/');
    for (int i = 0; i < files.size() && i < 30; ++i) {
        const QString path = join_path(target, files[i]);
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            const int e = errno;
            throw std::runtime_error("[Errno " + std::to_string(e) + "] " + std::strerror(e) + ": '" + u8(path) + "'");
        }
        lines << QStringLiteral("  ") + icon_for(files[i]) + QLatin1Char(' ') + files[i] + QStringLiteral("  (") + size_text(st.st_size) +
                     QLatin1Char(')');
    }
    if (folders.size() > 20) lines << QStringLiteral("  ... aur ") + QString::number(folders.size() - 20) + QStringLiteral(" folders");
    if (files.size() > 30) lines << QStringLiteral("  ... aur ") + QString::number(files.size() - 30) + QStringLiteral(" files");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace quorvane
