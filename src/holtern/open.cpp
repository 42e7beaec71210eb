// Opening apps: the search-path road, the Settings pages, focusing a running app, launching an
// index entry and watching for its window.
#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <set>

#include "holtern.h"
#include "internal.h"
#include "pellhand/pellhand.h"
#include "zuvo/clock.h"
#include "zuvo/os.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"

namespace holtern {

namespace P = zuvo::platform;

namespace {

std::mutex opener_mutex;
std::function<void(const QString&)> opener;

void builtin_open(const QString& address) {
    pellhand::ActionResult r;
    if (address.startsWith(QLatin1String("ms-settings:"))) {
        r = pellhand::open_app(QStringLiteral("settings"));
    } else if (address.startsWith(QLatin1String("shell:AppsFolder\\"))) {
        throw std::runtime_error("the Apps folder is not available on this system");
    } else {
        const QFileInfo fi(address);
        if (fi.isFile() && fi.isExecutable() && fi.suffix() != QLatin1String("desktop")) {
            if (!P::program_runner().start_detached(fi.absoluteFilePath(), {}))
                throw std::runtime_error(zuvo::u8(QStringLiteral("could not start ") + fi.absoluteFilePath()));
            return;
        }
        r = pellhand::open_path(address);
    }
    if (!r.ok) throw std::runtime_error(zuvo::u8(r.message));
}

const std::vector<std::pair<const char*, const char*>> SETTINGS_PAGES = {
    {"bluetooth", "bluetooth"}, {"wifi", "network-wifi"},  {"wi fi", "network-wifi"},
    {"display", "display"},     {"sound", "sound"},        {"battery", "batterysaver"},
    {"update", "windowsupdate"}, {"privacy", "privacy"},   {"apps", "appsfeatures"},
    {"network", "network"},     {"personalization", "personalization"}};

QStringList names_of(const std::vector<Scored>& v, size_t from, size_t to, double floor) {
    QStringList out;
    for (size_t i = from; i < v.size() && i < to; ++i)
        if (v[i].score >= floor) out << v[i].entry->name;
    return out;
}

}  // namespace

namespace detail {

void shell_open(const QString& address) {
    std::function<void(const QString&)> f;
    {
        std::lock_guard<std::mutex> g(opener_mutex);
        f = opener;
    }
    if (f) f(address);
    else builtin_open(address);
}

}  // namespace detail

void set_shell_opener(std::function<void(const QString&)> f) {
    std::lock_guard<std::mutex> g(opener_mutex);
    opener = std::move(f);
}

const QStringList& REFUSED_PROGRAMS() {
    static const QStringList names = {"shutdown", "poweroff", "reboot", "halt", "logoff", "systemctl", "loginctl"};
    return names;
}

Json OpenResult::to_json() const {
    Json alts = Json::array();
    for (const QString& a : alternatives) alts.push_back(zuvo::u8(a));
    Json j{{"found", found}, {"ok", ok}, {"status", zuvo::u8(status)}, {"name", zuvo::u8(name)},
           {"message", zuvo::u8(message)}, {"alternatives", alts}};
    if (hwnd) j["hwnd"] = *hwnd;
    return j;
}

void _launch(const AppEntry& e) {
    if (e.kind == QLatin1String("shell") && P::is_windows()) detail::shell_open(QStringLiteral("shell:AppsFolder\\") + e.target);
    else detail::shell_open(e.target);  // off Windows a Start app is its desktop entry
}

namespace {

QString canonical_dir(const QString& dir) {
    const QString c = QFileInfo(dir).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(dir).absoluteFilePath()) : c;
}

// True when the look-up found the program in the current folder through a relative entry of
// the search path (or an empty one), not through the folder named as such.
bool found_in_current_folder(const QString& path) {
    const QString cwd = canonical_dir(QDir::currentPath());
    if (canonical_dir(QFileInfo(path).absolutePath()) != cwd) return false;
    for (const QString& entry : qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(entry) && canonical_dir(entry) == cwd) return false;
    return true;
}

// The search-path road: the program started, or none.
std::optional<QString> start_on_path(const QString& token) {
    if (REFUSED_PROGRAMS().contains(token)) return std::nullopt;
    P::ProgramRunner& runner = P::program_runner();
    QString path = runner.find(token);
    if (path.isEmpty()) path = runner.find(token + QStringLiteral(".exe"));
    // Only a program found on the search path itself: never one of the current folder.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute() || found_in_current_folder(path)) return std::nullopt;
    const QString base = QFileInfo(path).completeBaseName().toLower();
    if (REFUSED_PROGRAMS().contains(base) || REFUSED_PROGRAMS().contains(QFileInfo(path).fileName().toLower()))
        return std::nullopt;
    try {
        // On Windows a console program would get a console of its own; here no flag exists.
        if (!runner.start_detached(path, {})) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return QFileInfo(path).completeBaseName();
}

}  // namespace

OpenResult open_app(const QString& query, double verify_secs) {
    OpenResult r;
    try {
        std::vector<Scored> cands = find_apps(query);
        if (cands.empty()) {
            ensure_index(true);
            cands = find_apps(query);
        }
        const QStringList qtoks = _query_tokens(query).second;

        if (qtoks.size() == 1 && (cands.empty() || cands.front().score < 99.0)) {
            if (const auto name = start_on_path(qtoks.front())) {
                r.found = r.ok = true;
                r.status = QStringLiteral("launched");
                r.name = *name;
                r.message = QStringLiteral("✅ ") + *name + QStringLiteral(" khul gaya");
                return r;
            }
        }

        if (cands.empty() && _norm(query).contains(QLatin1String("setting"))) {
            try {
                const QString q = _norm(query);
                QString page;
                for (const auto& [key, p] : SETTINGS_PAGES)
                    if (q.contains(QLatin1String(key))) {
                        page = QLatin1String(p);
                        break;
                    }
                detail::shell_open(QStringLiteral("ms-settings:") + page);
                r.found = r.ok = true;
                r.status = QStringLiteral("launched");
                r.name = QStringLiteral("Settings");
                r.message = QStringLiteral("✅ Settings khul gayi");
                return r;
            } catch (...) {
                // the shell could not open it: on to the next road
            }
        }

        if (cands.empty()) {
            const std::vector<Scored> sug = find_apps(query, 3, 50.0);
            r.alternatives = names_of(sug, 0, sug.size(), -1.0);
            r.message = QStringLiteral("❌ '") + query + QStringLiteral("' naam ka koi installed app nahi mila.");
            if (!sug.empty())
                r.message += QStringLiteral(" Kya ye the: ") + r.alternatives.join(QStringLiteral(", ")) + QStringLiteral("?");
            return r;
        }

        const Scored best = cands.front();
        const AppEntry& e = *best.entry;
        r.found = true;
        r.name = e.name;
        r.alternatives = names_of(cands, 1, 4, best.score - 6.0);

        const std::vector<WindowRecord> wins = _visible_windows();
        const std::vector<WindowId> m = _match_windows(e, wins);
        if (!m.empty()) {
            focus_window(m.front());
            r.ok = true;
            r.status = QStringLiteral("focused");
            r.hwnd = m.front();
            r.message = QStringLiteral("✅ ") + e.name + QStringLiteral(" pehle se khula tha — saamne le aaya");
            return r;
        }

        _launch(e);
        std::set<WindowId> before;
        for (const WindowRecord& w : wins) before.insert(w.hwnd);
        zuvo::Clock& clock = zuvo::clock();
        const double start = clock.wall();
        const double deadline = start + verify_secs;
        while (clock.wall() < deadline) {
            clock.sleep(0.4);
            const std::vector<WindowRecord> now = _visible_windows();
            const std::vector<WindowId> mine = _match_windows(e, now);
            std::vector<WindowId> fresh;
            for (const WindowRecord& w : now)
                if (!before.count(w.hwnd)) fresh.push_back(w.hwnd);
            if (!mine.empty() || (!fresh.empty() && clock.wall() - start > 2.0)) {
                const WindowId target = !mine.empty() ? mine.front() : fresh.front();
                focus_window(target);
                r.ok = true;
                r.status = QStringLiteral("launched");
                r.hwnd = target;
                r.message = QStringLiteral("✅ ") + e.name + QStringLiteral(" khul gaya");
                return r;
            }
        }
        r.ok = true;
        r.status = QStringLiteral("unverified");
        r.message = QStringLiteral("⚠️ ") + e.name + QStringLiteral(" chalaya par abhi window dikhi nahi (load ho raha ho sakta hai)");
        return r;
    } catch (const std::exception& ex) {
        r.ok = false;
        r.status = QStringLiteral("error");
        r.hwnd.reset();
        r.message = QStringLiteral("❌ App kholne mein error: ") + detail::what(ex);
        return r;
    } catch (...) {
        r.ok = false;
        r.status = QStringLiteral("error");
        r.hwnd.reset();
        r.message = QStringLiteral("❌ App kholne mein error: unknown error");
        return r;
    }
}

int run_program(const QStringList& words) {
    QString query = words.join(QLatin1Char(' '));
    if (query.isEmpty()) query = QStringLiteral("spotify");
    const OpenResult r = open_app(query);
    const std::string line = zuvo::json_dumps(r.to_json(), zuvo::JsonStyle::CompactUtf8) + "\n";
    fwrite(line.data(), 1, line.size(), stdout);
    fflush(stdout);
    return 0;
}

}  // namespace holtern
