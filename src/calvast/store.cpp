#include "calvast/store.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/log.h"
#include "zuvo/store_lock.h"
#include "zuvo/text.h"
#include "zuvo/user_data.h"

namespace calvast {

using zuvo::Json;

const QString META = QStringLiteral(".zuvo-site.json");

namespace {

QString& root_override() {
    static QString dir;
    return dir;
}

QString& program_override() {
    static QString dir;
    return dir;
}

// The folder of the calvast library file, where older builds kept "Projects/Studio".
QString library_dir() {
    static const QString dir = [] {
        Dl_info info{};
        QString lib;
        if (dladdr(reinterpret_cast<void*>(&library_dir), &info) && info.dli_fname)
            lib = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
        return lib.isEmpty() ? QDir::currentPath() : QFileInfo(lib).absolutePath();
    }();
    return dir;
}

// "Studio" in the user's data folder. A "Projects/Studio" beside the program that this user
// owns is moved in once, the first time the root is asked for.
QString default_root() {
    static std::mutex m;
    static QString made_for, root;
    const QString program = program_override().isEmpty() ? library_dir() : program_override();
    const QString key = zuvo::user_data_dir() + QLatin1Char('\n') + program;
    std::lock_guard<std::mutex> lock(m);
    if (key == made_for && !root.isEmpty()) return root;
    QString error;
    root = zuvo::user_data_folder(QStringLiteral("Studio"), QDir(program).filePath(QStringLiteral("Projects")),
                                  QStringLiteral("[STUDIO]"), &error);
    if (root.isEmpty()) {
        zuvo::log_line(QStringLiteral("[STUDIO]"), error);
        root = QDir(zuvo::user_data_dir()).filePath(QStringLiteral("Studio"));
    }
    made_for = key;
    return root;
}

double now() { return zuvo::clock().wall(); }

// Strict UTF-8 JSON object from the record, or false.
bool read_record(const QString& d, Json& out) {
    QFile f(QDir(d).filePath(META));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    Json j;
    if (!zuvo::json_parse(bytes.toStdString(), j) || !j.is_object()) return false;
    out = std::move(j);
    return true;
}

bool write_record(const QString& d, const Json& rec, QString* error = nullptr) {
    return zuvo::write_file_atomic(QDir(d).filePath(META), QByteArray::fromStdString(zuvo::json_dumps(rec)),
                                   error);
}

bool is_link(const QString& p) { return QFileInfo(p).isSymLink(); }

}  // namespace

QString studio_dir() { return root_override().isEmpty() ? default_root() : root_override(); }
void set_studio_dir(const QString& dir) { root_override() = dir; }
void set_program_dir(const QString& dir) { program_override() = dir; }

QString _slug(const QString& text, int n) {
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    QString s = (text.isEmpty() ? QStringLiteral("site") : text).toLower();
    s.replace(other, QStringLiteral("-"));
    s = zuvo::strip_chars(s, QStringLiteral("-"));
    s = zuvo::strip_chars(zuvo::cut_chars(s, n), QStringLiteral("-"));
    return s.isEmpty() ? QStringLiteral("site") : s;
}

QString new_project_dir(const QString& prompt) {
    const QString root = studio_dir();
    if (!QDir().mkpath(root)) throw std::runtime_error("studio folder could not be created");
    const double created = now();
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(qint64(std::floor(created * 1000))).toString(QStringLiteral("MMdd-HHmmss"));
    const QString d = QDir(root).filePath(_slug(prompt) + "-" + stamp);
    if (!QDir().mkpath(d)) throw std::runtime_error("project folder could not be created");
    Json rec = Json::object();
    rec["prompt"] = zuvo::u8(zuvo::cut_chars(prompt, 600));
    rec["created"] = created;
    rec["updated"] = now();
    rec["edits"] = Json::array();
    QString err;
    if (!write_record(d, rec, &err)) throw std::runtime_error("site record could not be written");
    return d;
}

void touch_meta(const QString& d, const QString& edit) {
    if (!QFileInfo(d).isDir()) return;
    // From the read to the write, under the record's store lock: an edit another process
    // records meanwhile is kept.
    const zuvo::StoreLock shared(QDir(d).filePath(META));
    Json rec;
    if (!read_record(d, rec)) {
        rec = Json::object();
        rec["prompt"] = "";
        rec["created"] = now();
        rec["edits"] = Json::array();
    }
    rec["updated"] = now();
    if (!edit.isEmpty()) {
        if (!rec.contains("edits") || !rec["edits"].is_array()) rec["edits"] = Json::array();
        rec["edits"].push_back(zuvo::u8(zuvo::cut_chars(edit, 300)));
    }
    write_record(d, rec);
}

QString _read(const QString& p, int limit) {
    QFile f(p);
    if (QFileInfo(p).isDir() || !f.open(QIODevice::ReadOnly)) return QString();
    const QByteArray bytes = f.readAll();
    QString text = zuvo::decode_utf8_lossy(bytes.toStdString());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return zuvo::cut_chars(text, limit);
}

QString _title_of(const QString& html) {
    static const QRegularExpression re(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression ws(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(zuvo::cut_chars(html, 8000));
    if (!m.hasMatch()) return QString();
    QString t = m.captured(1);
    t.replace(ws, QStringLiteral(" "));
    return zuvo::strip(t);
}

std::vector<ProjectEntry> list_projects(int limit) {
    std::vector<ProjectEntry> out;
    const QDir root(studio_dir());
    if (!root.exists()) return out;
    // Linked folders are not projects: their files live outside the studio.
    const auto dirs = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& fi : dirs) {
        if (fi.isSymLink()) continue;
        const QString d = fi.absoluteFilePath();
        Json rec;
        if (!read_record(d, rec)) rec = Json::object();
        ProjectEntry e;
        e.dir = d;
        const QString idx = QDir(d).filePath(QStringLiteral("index.html"));
        if (QFileInfo(idx).isFile() && !is_link(idx)) e.title = _title_of(_read(idx, 8000));
        if (e.title.isEmpty()) e.title = fi.fileName();
        if (rec.contains("prompt") && rec["prompt"].is_string()) e.brief = zuvo::qs(rec["prompt"].get<std::string>());
        const bool stamped = rec.contains("updated") && rec["updated"].is_number() && rec["updated"].get<double>() != 0;
        e.mtime = stamped ? rec["updated"].get<double>() : fi.lastModified().toMSecsSinceEpoch() / 1000.0;
        const auto files = QDir(d).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo& f : files)
            if (!f.isSymLink() && !f.fileName().startsWith('.')) ++e.files;
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ProjectEntry& a, const ProjectEntry& b) { return a.mtime > b.mtime; });
    if (int(out.size()) > limit) out.resize(size_t(std::max(limit, 0)));
    return out;
}

QStringList project_files(const QString& d) {
    static const QStringList exts = {"html", "css", "js", "json", "md", "svg", "txt"};
    struct Item {
        int rank;
        QString name;
        QString path;
    };
    std::vector<Item> items;
    if (!QFileInfo(d).isDir() || is_link(d)) return {};
    // The walk never enters linked folders and skips linked files.
    QDirIterator it(d, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink() || !fi.isFile()) continue;
        const QString name = fi.fileName();
        const int dot = name.lastIndexOf('.');
        if (dot < 0 || !exts.contains(name.mid(dot + 1).toLower())) continue;
        if (name.startsWith('.')) continue;
        if (p.contains(QLatin1String(".zuvo-coder")) || p.contains(QLatin1String("node_modules"))) continue;
        const int rank = name == "index.html" ? 0 : name == "style.css" ? 1 : name == "script.js" ? 2 : 9;
        items.push_back({rank, name, p});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.name.toStdU32String() < b.name.toStdU32String();
    });
    QStringList out;
    for (const Item& i : items) {
        if (out.size() == 24) break;
        out << i.path;
    }
    return out;
}

bool remove_project(const QString& d) {
    const QFileInfo fi(d);
    if (d.isEmpty() || fi.isSymLink() || !fi.isDir()) return false;
    const QString root = QFileInfo(studio_dir()).canonicalFilePath();
    if (root.isEmpty() || QFileInfo(fi.canonicalFilePath()).absolutePath() != root) return false;
    std::error_code ec;
    // remove_all deletes links themselves and never descends through them.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(fi.absoluteFilePath()).toStdString()), ec);
    return !ec;
}

bool remove_if_empty(const QString& d) {
    if (d.isEmpty() || !QFileInfo(d).isDir()) return false;
    const QStringList names = QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : names)
        if (n != META && n != QLatin1String(".zuvo-coder")) return false;
    return remove_project(d);
}

QString ago(double ts) {
    // A record may hold any number: ages beyond a billion years are told as that.
    const double minutes = std::floor((now() - ts) / 60.0);
    if (!(minutes >= 1)) return QStringLiteral("just now");
    const long long m = static_cast<long long>(std::min(minutes, 1e15));
    if (m < 60) return QStringLiteral("%1 min ago").arg(m);
    if (m < 1440) return QStringLiteral("%1 h ago").arg(m / 60);
    return QStringLiteral("%1 d ago").arg(m / 1440);
}

QString site_row_text(const ProjectEntry& e) {
    return e.title + "\n" + zuvo::cut_chars(e.brief, 60) + "\n" + ago(e.mtime) + QString::fromUtf8(" · ") +
           QString::number(e.files) + " files";
}

}  // namespace calvast
