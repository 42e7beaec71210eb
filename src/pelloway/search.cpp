// File search: drive roots, the folders a folder word stands for, the pruned walk, find_file.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "internal.h"
#include "pelloway.h"
#include "zuvo/drives.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace pelloway {

namespace fs = std::filesystem;

const QStringList& SENDABLE_EXTS() {
    static const QStringList exts = {
        ".pdf", ".doc", ".docx", ".xls", ".xlsx", ".ppt", ".pptx", ".txt", ".csv", ".rtf", ".odt",
        ".ods", ".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".heic", ".svg", ".mp4", ".mkv",
        ".avi", ".mov", ".wmv", ".3gp", ".flv", ".mp3", ".wav", ".aac", ".m4a", ".ogg", ".zip",
        ".rar", ".7z", ".tar", ".gz", ".py", ".js", ".html", ".css", ".json", ".xml", ".apk"};
    return exts;
}

const std::vector<std::pair<QString, QStringList>>& TYPE_MAP() {
    static const QStringList images = {".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp", ".heic"};
    static const QStringList audio = {".mp3", ".wav", ".aac", ".m4a", ".ogg"};
    static const std::vector<std::pair<QString, QStringList>> map = {
        {"pdf", {".pdf"}},
        {"word", {".doc", ".docx", ".odt"}},
        {"excel", {".xls", ".xlsx", ".csv", ".ods"}},
        {"powerpoint", {".ppt", ".pptx"}},
        {"image", images},
        {"photo", images},
        {"video", {".mp4", ".mkv", ".avi", ".mov", ".wmv", ".3gp"}},
        {"audio", audio},
        {"music", audio},
        {"zip", {".zip", ".rar", ".7z", ".tar", ".gz"}},
        {"text", {".txt", ".rtf"}},
        {"code", {".py", ".js", ".html", ".css", ".json"}},
        {"document", {".pdf", ".doc", ".docx", ".xls", ".xlsx", ".ppt", ".pptx", ".txt"}},
    };
    return map;
}

const QSet<QString>& SKIP_DIRS() {
    static const QSet<QString> names = {
        "$recycle.bin", "system volume information", "windows", "program files", "program files (x86)",
        "programdata", "appdata", "$windows.~bt", "$windows.~ws", "recovery", "system32", "syswow64",
        "node_modules", "__pycache__", ".git", "boot", "perflogs", "intel", "amd"};
    return names;
}

namespace {

const QStringList STANDARD_FOLDERS = {"Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music"};
const QStringList CLOUD_FOLDERS = {"OneDrive", "OneDrive - Personal", "OneDrive - Business"};
const std::vector<std::pair<QString, QStringList>> FOLDER_MAP = {
    {"desktop", {"Desktop"}},   {"documents", {"Documents"}}, {"downloads", {"Downloads"}},
    {"pictures", {"Pictures"}}, {"photos", {"Pictures"}},     {"videos", {"Videos"}},
    {"music", {"Music"}},
};
constexpr int WALK_CAP = 100;

QString join(const QString& base, const QString& name) { return path_text(to_path(base) / to_path(name)); }

bool exists(const QString& path) {
    std::error_code ec;
    return !path.isEmpty() && fs::exists(to_path(path), ec);
}

bool is_dir(const QString& path) {
    std::error_code ec;
    return !path.isEmpty() && fs::is_directory(to_path(path), ec);
}

// The part of a name from its last dot, when that dot is neither first nor last; else empty.
QString extension(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1) return QString();
    return name.mid(dot);
}

struct Listing {
    std::vector<fs::path> files;
    std::vector<fs::path> dirs;  // links to folders included, flagged below
    std::vector<bool> dir_is_link;
};

// One folder's entries sorted by name; none when it cannot be listed.
std::optional<Listing> list_folder(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        entries.push_back(*it);
    }
    if (ec) return std::nullopt;
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
    Listing out;
    for (const fs::directory_entry& e : entries) {
        std::error_code dir_ec;
        if (e.is_directory(dir_ec)) {
            std::error_code link_ec;
            out.dirs.push_back(e.path());
            out.dir_is_link.push_back(e.is_symlink(link_ec));
        } else {
            out.files.push_back(e.path());
        }
    }
    return out;
}

struct Walk {
    QStringList results;
    QSet<QString> seen;
    QSet<QString> ext_filter;
    QString fname_low;

    bool full() const { return results.size() >= WALK_CAP; }

    // Top-down: a folder's files, then its sub-folders depth-first; links are not followed.
    void folder(const fs::path& dir) {
        const auto listing = list_folder(dir);
        if (!listing) return;
        for (const fs::path& f : listing->files) {
            const QString name = from_path(f.filename());
            if (name.startsWith(QLatin1Char('.'))) continue;
            const QString text = path_text(dir / f.filename());
            if (seen.contains(text)) continue;
            const QString ext = extension(name).toLower();
            if (!ext_filter.isEmpty() ? !ext_filter.contains(ext) : !SENDABLE_EXTS().contains(ext)) continue;
            if (!fname_low.isEmpty() && !name.toLower().contains(fname_low)) continue;
            results << text;
            seen.insert(text);
            if (full()) return;
        }
        for (size_t i = 0; i < listing->dirs.size(); ++i) {
            const QString name = from_path(listing->dirs[i].filename());
            if (name.startsWith(QLatin1Char('.')) || SKIP_DIRS().contains(name.toLower())) continue;
            if (listing->dir_is_link[i]) continue;
            folder(listing->dirs[i]);
            if (full()) return;
        }
    }
};

}  // namespace

fs::path to_path(const QString& text) { return fs::u8path(zuvo::u8(text)); }

QString from_path(const fs::path& path) { return zuvo::qs(path.u8string()); }

QString path_text(const fs::path& path) { return QDir::toNativeSeparators(QDir::cleanPath(from_path(path))); }

QString size_text(qint64 bytes, bool spaced) {
    const QString gap = spaced ? QStringLiteral(" ") : QString();
    if (bytes < 1048576) return QString::number(zuvo::round_to_int(double(bytes) / 1024.0)) + gap + QStringLiteral("KB");
    return zuvo::qs(zuvo::format_fixed(double(bytes) / 1048576.0, 1)) + gap + QStringLiteral("MB");
}

QString date_text(const QFileInfo& info) { return info.lastModified().toString(QStringLiteral("dd-MM-yyyy")); }

std::vector<Drive> Pelloway::_get_all_drives() const {
    std::vector<Drive> out;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString path = zuvo::platform::drives().root_path(QLatin1Char(c));
        if (path.isEmpty() || !exists(path) || !list_folder(to_path(path))) continue;
        out.push_back({QString(QLatin1Char(c)) + QStringLiteral(":\\"), path});
    }
    return out;
}

QStringList Pelloway::_get_search_roots(const QString& folder) const {
    QStringList roots;
    if (folder.isEmpty()) {
        for (const QString& sub : STANDARD_FOLDERS)
            if (exists(join(USER_HOME, sub))) roots << join(USER_HOME, sub);
        for (const QString& sub : CLOUD_FOLDERS)
            if (exists(join(USER_HOME, sub))) roots << join(USER_HOME, sub);
        roots << USER_HOME;
        for (const Drive& d : _get_all_drives())
            if (!d.text.toUpper().startsWith(QLatin1Char('C'))) roots << d.path;
        const QString c = zuvo::platform::drives().root_path(QLatin1Char('C'));
        if (exists(c)) roots << c;
        return roots;
    }

    if (zuvo::len_chars(folder) > 2 && is_dir(folder)) return {folder};

    const QString f = zuvo::strip(folder.toLower());
    if (!f.isEmpty() && f.at(0).isLetter() && zuvo::len_chars(f) <= 8) {
        for (const char* suffix : {":", ":\\", ":/", " drive"}) {
            if (!f.endsWith(QLatin1String(suffix)) && f.size() != 1) continue;
            const QString root = zuvo::platform::drives().root_path(f.at(0).toUpper());
            if (exists(root)) return {root};
        }
    }

    for (const auto& [key, subs] : FOLDER_MAP) {
        if (!f.contains(key) && !key.contains(f)) continue;
        for (const QString& base : {USER_HOME, join(USER_HOME, "OneDrive"), join(USER_HOME, "OneDrive - Personal")}) {
            if (!exists(base)) continue;
            for (const QString& sub : subs)
                if (exists(join(base, sub))) roots << join(base, sub);
        }
    }
    if (f.contains(QLatin1String("onedrive")) || f.contains(QLatin1String("one drive")))
        for (const QString& sub : CLOUD_FOLDERS)
            if (exists(join(USER_HOME, sub))) roots << join(USER_HOME, sub);

    if (roots.isEmpty()) {
        const QString user = from_path(to_path(USER_HOME).filename());
        for (const Drive& d : _get_all_drives()) {
            if (is_dir(join(d.path, folder))) roots << join(d.path, folder);
            const QString users = join(join(d.path, "Users"), user);
            if (exists(users) && is_dir(join(users, folder))) roots << join(users, folder);
            if (const auto top = list_folder(to_path(d.path)))
                for (const fs::path& sub : top->dirs)
                    if (from_path(sub.filename()).toLower().contains(f)) roots << path_text(sub);
        }
    }
    return roots.isEmpty() ? QStringList{USER_HOME} : roots;
}

QStringList Pelloway::_find_files(const QString& filename, const QString& folder, const QString& file_type,
                                  bool newest) const {
    Walk walk;
    if (!file_type.isEmpty()) {
        QString ft = zuvo::strip(file_type.toLower());
        while (ft.startsWith(QLatin1Char('.'))) ft.remove(0, 1);
        for (const auto& [word, exts] : TYPE_MAP())
            if (word.contains(ft) || ft.contains(word))
                for (const QString& e : exts) walk.ext_filter.insert(e);
        if (walk.ext_filter.isEmpty()) walk.ext_filter.insert(QLatin1Char('.') + ft);
    }
    walk.fname_low = zuvo::strip(filename.toLower());

    for (const QString& root : _get_search_roots(folder)) {
        try {
            walk.folder(to_path(root));
        } catch (const fs::filesystem_error& e) {
            if (e.code() != std::errc::permission_denied)
                zuvo::log_line(QStringLiteral("[Find]"), root + QStringLiteral(": ") + QString::fromStdString(e.code().message()));
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[Find]"), root + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        if (walk.full()) break;
    }

    QStringList results = walk.results;
    std::vector<std::pair<fs::file_time_type, QString>> timed;
    bool all_timed = true;
    for (const QString& r : results) {
        std::error_code ec;
        const auto t = fs::last_write_time(to_path(r), ec);
        if (ec) {
            all_timed = false;
            break;
        }
        timed.emplace_back(t, r);
    }
    if (all_timed) {
        std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        results.clear();
        for (const auto& t : timed) results << t.second;
    }
    if (newest && !results.isEmpty()) return {results.first()};
    return results.mid(0, 20);
}

QString Pelloway::find_file(const QString& filename, const QString& folder, const QString& file_type, bool newest) const {
    const QStringList files = _find_files(filename, folder, file_type, newest);
    if (files.isEmpty()) {
        QStringList what;
        if (!filename.isEmpty()) what << QLatin1Char('\'') + filename + QLatin1Char('\'');
        if (!folder.isEmpty()) what << QStringLiteral("folder '") + folder + QLatin1Char('\'');
        if (!file_type.isEmpty()) what << QStringLiteral("type '") + file_type + QLatin1Char('\'');
        QStringList drives;
        for (const Drive& d : _get_all_drives()) drives << d.text;
        return QStringLiteral("❌ File nahi mili: ") + (what.isEmpty() ? QStringLiteral("koi bhi") : what.join(", ")) +
               QStringLiteral("\n   Searched drives: ") + drives.join(", ") + QStringLiteral("\n   Sahi naam ya folder batao");
    }
    QStringList pieces;
    pieces << QStringLiteral("📁 %1 file(s) mili:\n").arg(files.size());
    for (int i = 0; i < files.size() && i < 10; ++i) {
        const QFileInfo info(files[i]);
        const QString name = from_path(to_path(files[i]).filename());
        const bool readable = info.exists();
        const QString size = readable ? size_text(info.size()) : QStringLiteral("?");
        const QString date = readable ? date_text(info) : QStringLiteral("?");
        pieces << QStringLiteral("  %1. %2 (%3, %4)").arg(i + 1).arg(name, size, date);
        pieces << QStringLiteral("     📍 ") + files[i];
    }
    if (files.size() > 10) pieces << QStringLiteral("\n  ...aur %1 files").arg(files.size() - 10);
    return pieces.join(QLatin1Char('\n'));
}

}  // namespace pelloway
