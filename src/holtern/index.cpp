// The installed-app index: normal form, the three sources, building, the cache, ensure and warm.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <map>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#endif

#include "holtern.h"
#include "internal.h"
#include "pellhand/pellhand.h"
#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/os.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"

namespace holtern {

namespace detail {

void say(const QString& text) { zuvo::log_line(QStringLiteral("[Apps]"), text); }

QString what(const std::exception& e) { return zuvo::scrub_secrets(QString::fromUtf8(e.what())); }

void start_named_thread(const char* name, std::function<void()> job) {
    std::thread t([name, job = std::move(job)] {
#ifdef __linux__
        pthread_setname_np(pthread_self(), name);
#endif
        try {
            job();
        } catch (...) {
            // nobody waits on this thread; a failed job just ends it
        }
    });
    t.detach();
}

}  // namespace detail

using detail::say;

namespace {

// The index state; never destroyed, so a background build may outlive main().
struct State {
    std::recursive_mutex lock;
    AppIndex apps = std::make_shared<const std::vector<AppEntry>>();
    double loaded_at = 0.0;
    bool building = false;
    IndexSources sources;
};

State& S() {
    static State* s = new State;
    return *s;
}

NamedPaths pairs_of(const std::vector<std::pair<QString, QString>>& v) { return NamedPaths(v.begin(), v.end()); }

}  // namespace

QString DATA_DIR() { return QDir::homePath() + QStringLiteral("/.vodo_zedi"); }
QString INDEX_FILE() { return DATA_DIR() + QStringLiteral("/apps_index.json"); }

const QStringList& FILLER() {
    static const QStringList words = {
        "open", "launch", "start", "run", "kholo", "khol", "kholdo", "chalao", "chalu", "karo", "kar", "do",
        "de", "app", "application", "software", "program", "please", "plz", "mere", "meri", "ko", "ka", "ki",
        "the", "mujhe", "jaldi", "zara", "ek", "pe", "par", "me", "mein", "wala", "wali"};
    return words;
}

const QStringList& GENERIC() {
    static const QStringList words = {"microsoft", "windows", "app", "the", "for", "desktop", "free", "pro", "new", "classic"};
    return words;
}

bool _is_junk(const QString& raw_name) {
    static const QRegularExpression junk(
        QStringLiteral("(uninstall|readme|release notes|licen[sc]e|documentation|user guide|manual|website|"
                       "support|what'?s new|eula|setup log|remove)"),
        QRegularExpression::CaseInsensitiveOption);
    return junk.match(raw_name).hasMatch();
}

QString _norm(const QString& s) {
    if (s.isEmpty()) return QString();
    const QString kd = s.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(kd.size());
    bool gap = false;
    for (const QChar c : kd) {
        const ushort u = c.unicode();
        if (u >= 0x80) continue;  // outside ASCII: dropped without a trace
        char a = char(u);
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        const bool keep = (a >= 'a' && a <= 'z') || (a >= '0' && a <= '9') || a == '+' || a == '#';
        if (!keep) {
            gap = true;
            continue;
        }
        if (gap && !out.isEmpty()) out += QLatin1Char(' ');
        gap = false;
        out += QLatin1Char(a);
    }
    return out;
}

QString _acronym(const QString& n) {
    QString out;
    for (const QString& w : n.split(QLatin1Char(' '), Qt::SkipEmptyParts)) out += zuvo::cut_chars(w, 1);
    return out;
}

QString _ps_exe() {
    const QString full = QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    return QFileInfo::exists(full) ? full : QStringLiteral("powershell");
}

// ---- source 1 ----------------------------------------------------------------------------
NamedPaths _start_apps() {
    if (S().sources.start_apps) return S().sources.start_apps();
    if (!zuvo::platform::is_windows()) return pairs_of(pellhand::start_menu_apps());
    try {
        zuvo::platform::RunOptions run;
        run.program = _ps_exe();
        run.args = QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                    "[Console]::OutputEncoding=[Text.Encoding]::UTF8;Get-StartApps | Select-Object Name,AppID | "
                    "ConvertTo-Json -Compress"};
        run.timeout_ms = 30000;
        const zuvo::platform::ProgramOutcome o = zuvo::platform::program_runner().run(run);
        if (!o.started) throw std::runtime_error("PowerShell could not be started");
        if (o.timed_out) throw std::runtime_error("PowerShell timed out after 30 seconds");
        const QString text = zuvo::strip(zuvo::decode_utf8_lossy(o.out.toStdString()));
        if (text.isEmpty()) return {};
        Json doc;
        if (!zuvo::json_parse(zuvo::u8(text), doc)) throw std::runtime_error("output is not JSON");
        if (doc.is_object()) doc = Json::array({doc});
        if (!doc.is_array()) throw std::runtime_error("output is not a list of Start apps");
        NamedPaths out;
        for (const Json& el : doc) {
            if (!el.is_object()) throw std::runtime_error("a Start app is not an object");
            const auto name = el.find("Name");
            const auto id = el.find("AppID");
            if (name == el.end() || id == el.end() || !name->is_string() || !id->is_string()) continue;
            const QString n = zuvo::qs(name->get<std::string>()), a = zuvo::qs(id->get<std::string>());
            if (!n.isEmpty() && !a.isEmpty()) out.emplace_back(n, a);
        }
        return out;
    } catch (const std::exception& e) {
        say(QStringLiteral("Get-StartApps: ") + detail::what(e));
        return {};
    }
}

// ---- source 2 ----------------------------------------------------------------------------
namespace {

void walk_lnks(const QString& folder, NamedPaths& out) {
    QDir dir(folder);
    if (!dir.isReadable()) return;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& fi : files) {
        const QString file = fi.fileName();
        if (!file.toLower().endsWith(QLatin1String(".lnk"))) continue;
        out.emplace_back(file.left(file.lastIndexOf(QLatin1Char('.'))), folder + QLatin1Char('/') + file);
    }
    const QFileInfoList dirs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& d : dirs) {
        if (d.isSymLink()) continue;  // links to folders are not followed
        walk_lnks(folder + QLatin1Char('/') + d.fileName(), out);
    }
}

}  // namespace

NamedPaths _start_menu_lnks() {
    if (S().sources.start_menu_lnks) return S().sources.start_menu_lnks();
    const QString part = QStringLiteral("Microsoft/Windows/Start Menu/Programs");
    QString program_data = qEnvironmentVariable("ProgramData");
    if (!qEnvironmentVariableIsSet("ProgramData")) program_data = QStringLiteral("C:\\ProgramData");
    const QString app_data = qEnvironmentVariable("APPDATA");
    const QStringList roots = {program_data + QLatin1Char('/') + part,
                               app_data.isEmpty() ? part : app_data + QLatin1Char('/') + part};
    NamedPaths out;
    for (const QString& root : roots) {
        if (!QFileInfo(root).isDir()) continue;
        walk_lnks(root, out);
    }
    return out;
}

// ---- source 3 ----------------------------------------------------------------------------
QString _clean_registered_path(const QString& value) {
    QString v = value.trimmed();
    while (v.startsWith(QLatin1Char('"'))) v.remove(0, 1);
    while (v.endsWith(QLatin1Char('"'))) v.chop(1);
    return v;
}

NamedPaths _app_paths() {
    if (S().sources.app_paths) return S().sources.app_paths();
#ifdef Q_OS_WIN
    if (zuvo::platform::is_windows()) {
        NamedPaths out;
        try {
            for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"})
                for (const char* key : {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
                                        "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths"}) {
                    QSettings reg(QLatin1String(hive) + QLatin1Char('\\') + QLatin1String(key), QSettings::NativeFormat);
                    for (const QString& sub : reg.childGroups()) {
                        const QVariant v = reg.value(sub + QStringLiteral("/Default"));
                        if (!v.isValid()) continue;
                        if (v.userType() != QMetaType::QString)
                            throw std::runtime_error(zuvo::u8(QStringLiteral("default value of %1 is not text").arg(sub)));
                        const QString path = _clean_registered_path(v.toString());
                        if (path.isEmpty() || !QFileInfo::exists(path)) continue;
                        const int dot = sub.lastIndexOf(QLatin1Char('.'));
                        out.emplace_back(dot > 0 ? sub.left(dot) : sub, path);
                    }
                }
        } catch (const std::exception& e) {
            say(QStringLiteral("App Paths: ") + detail::what(e));
        }
        return out;
    }
#endif
    // Off Windows the registry has no App Paths; the desktop entries' programs stand in.
    if (!zuvo::platform::is_windows()) {
        NamedPaths out;
        for (const auto& [file, path] : pellhand::start_menu_programs())
            out.emplace_back(file.contains(QLatin1Char('.')) ? file.left(file.lastIndexOf(QLatin1Char('.'))) : file, path);
        return out;
    }
    return {};  // a Windows road on a build without the registry
}

// ---- building ----------------------------------------------------------------------------
std::vector<AppEntry> merge_sources(const NamedPaths& start_apps, const NamedPaths& lnks, const NamedPaths& app_paths) {
    std::vector<AppEntry> index;
    QSet<QString> seen;
    auto add = [&](const QString& name, const QString& kind, const QString& target) {
        const QString k = _norm(name);
        if (k.isEmpty() || _is_junk(name) || seen.contains(k)) return;
        seen.insert(k);
        index.push_back({name, kind, target, {}, k});
    };
    for (const auto& [name, id] : start_apps) add(name, QStringLiteral("shell"), id);
    for (const auto& [name, path] : lnks) add(name, QStringLiteral("file"), path);
    for (const auto& [name, path] : app_paths) {
        const QString key = _norm(name);
        AppEntry* hit = nullptr;
        for (AppEntry& e : index)
            if (e.n == key || e.aliases.contains(key)) {
                hit = &e;
                break;
            }
        if (!hit) {
            const QStringList path_words = _norm(path).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QSet<QString> words(path_words.begin(), path_words.end());
            double best = 0.0;
            AppEntry* best_e = nullptr;
            for (AppEntry& e : index) {
                const QStringList nw = e.n.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (!nw.contains(key)) continue;
                int in = 0;
                for (const QString& w : nw) in += words.contains(w) ? 1 : 0;
                const double overlap = double(in) / double(std::max<int>(1, nw.size()));
                if (overlap > best) {
                    best = overlap;
                    best_e = &e;
                }
            }
            if (best_e && best >= 0.3) hit = best_e;
        }
        if (hit) {
            if (!hit->aliases.contains(key)) hit->aliases << key;
        } else {
            add(name, QStringLiteral("file"), path);
        }
    }
    return index;
}

Json entry_json(const AppEntry& e) {
    Json aliases = Json::array();
    for (const QString& a : e.aliases) aliases.push_back(zuvo::u8(a));
    return Json{{"name", zuvo::u8(e.name)}, {"kind", zuvo::u8(e.kind)}, {"target", zuvo::u8(e.target)},
                {"aliases", aliases}, {"n", zuvo::u8(e.n)}};
}

AppIndex build_index() {
    State& s = S();
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        s.building = true;
    }
    struct Done {
        ~Done() {
            std::lock_guard<std::recursive_mutex> g(S().lock);
            S().building = false;
        }
    } done;

    const NamedPaths a = _start_apps();
    const NamedPaths b = _start_menu_lnks();
    const NamedPaths c = _app_paths();
    auto index = std::make_shared<const std::vector<AppEntry>>(merge_sources(a, b, c));
    double ts = 0;
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        s.apps = index;
        s.loaded_at = ts = zuvo::clock().wall();
    }
    try {
        if (!QDir().mkpath(DATA_DIR())) throw std::runtime_error("cannot create " + zuvo::u8(DATA_DIR()));
        Json apps = Json::array();
        for (const AppEntry& e : *index) apps.push_back(entry_json(e));
        const Json doc{{"ts", ts}, {"apps", apps}};
        QString error;
        const std::string text = zuvo::json_dumps(doc, zuvo::JsonStyle::CompactUtf8);
        if (!zuvo::write_file_atomic(INDEX_FILE(), QByteArray::fromStdString(text), &error))
            throw std::runtime_error(zuvo::u8(error.isEmpty() ? QStringLiteral("cannot write ") + INDEX_FILE() : error));
    } catch (const std::exception& e) {
        say(QStringLiteral("cache save: ") + detail::what(e));
    }
    say(QStringLiteral("index ready: %1 apps").arg(index->size()));
    return index;
}

namespace {

QString text_field(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? zuvo::qs(it->get<std::string>()) : QString();
}

// Python's float() of a JSON value.
bool as_float(const Json& v, double& out) {
    if (v.is_number()) {
        out = v.get<double>();
        return true;
    }
    if (v.is_boolean()) {
        out = v.get<bool>() ? 1.0 : 0.0;
        return true;
    }
    if (v.is_string()) {
        bool ok = false;
        out = zuvo::strip(zuvo::qs(v.get<std::string>())).toDouble(&ok);
        return ok;
    }
    return false;
}

}  // namespace

bool _load_cache() {
    QFile f(INDEX_FILE());
    if (!f.open(QIODevice::ReadOnly)) return false;
    Json doc;
    if (!zuvo::json_parse(zuvo::sanitize_utf8(f.readAll().toStdString()), doc) || !doc.is_object()) return false;
    std::vector<AppEntry> apps;
    if (const auto it = doc.find("apps"); it != doc.end()) {
        if (!it->is_array()) return false;
        for (const Json& o : *it) {
            if (!o.is_object()) continue;
            AppEntry e{text_field(o, "name"), text_field(o, "kind"), text_field(o, "target"), {}, text_field(o, "n")};
            if (const auto al = o.find("aliases"); al != o.end() && al->is_array())
                for (const Json& a : *al)
                    if (a.is_string()) e.aliases << zuvo::qs(a.get<std::string>());
            apps.push_back(std::move(e));
        }
    }
    double ts = 0.0;
    if (const auto it = doc.find("ts"); it != doc.end() && !as_float(*it, ts)) return false;
    State& s = S();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    s.apps = std::make_shared<const std::vector<AppEntry>>(std::move(apps));
    s.loaded_at = ts;
    return !s.apps->empty();
}

AppIndex ensure_index(bool force) {
    if (force) return build_index();
    State& s = S();
    auto look = [&](bool& have, bool& fresh) {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        have = !s.apps->empty();
        fresh = have && (zuvo::clock().wall() - s.loaded_at) < INDEX_TTL;
    };
    bool have = false, fresh = false;
    look(have, fresh);
    if (!have) {
        _load_cache();
        look(have, fresh);
    }
    if (!have) return build_index();
    {
        // The test and the start are one step, so two requests never start two refreshes.
        std::lock_guard<std::recursive_mutex> g(s.lock);
        if (!fresh && !s.building) {
            s.building = true;
            detail::start_named_thread("holtern-refresh", [] { build_index(); });
        }
        return s.apps;
    }
}

void warm() {
    detail::start_named_thread("holtern-warm", [] { ensure_index(); });
}

void set_index_sources(const IndexSources& sources) {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    S().sources = sources;
}

void reset_index_state() {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    S().apps = std::make_shared<const std::vector<AppEntry>>();
    S().loaded_at = 0.0;
    S().building = false;
}

IndexState index_state() {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    return {S().apps, S().loaded_at, S().building};
}

}  // namespace holtern
