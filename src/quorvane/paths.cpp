// Path resolution: a spoken or typed name to the path of an existing file or folder.
#include <QDir>
#include <QFileInfo>

#include "internal.h"
#include "quorvane.h"
#include "zuvo/text.h"

namespace quorvane {

namespace {
bool exists(const QString& path) { return QFileInfo::exists(path); }
}  // namespace

QString join_path(const QString& base, const QString& text) {
    if (text.startsWith(QLatin1Char('/'))) return text;
    if (base.isEmpty()) return text;
    if (base.endsWith(QLatin1Char('/'))) return base + text;
    return base + QLatin1Char('/') + text;
}

QString kind_text(const QString& path) {
    const QString name = final_name(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1) return QString();
    return name.mid(dot).toLower();
}

QString final_name(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

QString folder_part(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

QString _resolve_path(const QString& path) {
    if (path.isEmpty()) return QString();
    // The working folder: only this step consults it.
    if (exists(path)) return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const Frame& f = frame();
    const QString at_home = join_path(f.HOME, path);
    if (exists(at_home)) return at_home;
    const QString bases[] = {f.HOME + QStringLiteral("/Desktop"), f.HOME + QStringLiteral("/Downloads"),
                             f.HOME + QStringLiteral("/Documents"), f.HOME + QStringLiteral("/Pictures"),
                             f.HOME + QStringLiteral("/Videos"), f.HOME + QStringLiteral("/Music"),
                             f.EXCEL_DIR, f.WORD_DIR, f.PPT_DIR};
    for (const QString& b : bases) {
        const QString joined = join_path(b, path);
        if (exists(joined)) return joined;
    }
    const Json active = location_get("active_folder");
    const QString folder = active.is_string() ? zuvo::qs(active.get<std::string>()) : QString();
    if (!folder.isEmpty()) {
        const QString joined = join_path(folder, path);
        if (exists(joined)) return joined;
    }
    return QString();
}

}  // namespace quorvane
