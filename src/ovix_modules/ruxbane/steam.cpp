// Platform query, seams, and Steam discovery: folder, executable, libraries, games, process,
// window, links.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <mutex>
#include <thread>

#include "internal.h"
#include "ruxbane.h"
#include "zuvo/os.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace ruxbane {

namespace detail {

QString join(const QString& base, const QStringList& elements) {
    QString out = base;
    for (const QString& e : elements) {
        if (out.isEmpty()) out = e;
        else if (out.endsWith(QLatin1Char('/')) || out.endsWith(QLatin1Char('\\'))) out += e;
        else out += QLatin1Char('/') + e;
    }
    return out;
}

bool exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

QString what(const std::exception& e) { return QString::fromUtf8(e.what()); }

zuvo::platform::ProgramOutcome run_tool(const QString& program, const QStringList& args,
                                        std::optional<QByteArray> stdin_data) {
    zuvo::platform::RunOptions o;
    o.program = program;
    o.args = args;
    o.timeout_ms = TOOL_TIMEOUT_MS;
    o.stdin_data = std::move(stdin_data);
    return zuvo::platform::program_runner().run(o);
}

void start(const QString& program, const QStringList& args) {
    if (!zuvo::platform::program_runner().start_detached(program, args, QString()))
        throw std::runtime_error(zuvo::u8(QStringLiteral("[Errno 2] No such file or directory: '%1'").arg(program)));
}

bool contains_words(const QString& text, const QString& needle) {
    if (needle.isEmpty()) return false;
    const QRegularExpression re(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(needle) +
                                    QStringLiteral("(?![\\p{L}\\p{N}])"),
                                QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text).hasMatch();
}

}  // namespace detail

using namespace detail;

// ---- platform query ----------------------------------------------------------------------
namespace {
std::mutex seam_mutex;
PlatformQuery bound;  // empty members: built-ins
}  // namespace

QString platform_name() {
    const QString os = zuvo::platform::os_name();
    if (os == QLatin1String("Windows")) return QStringLiteral("win32");
    if (os == QLatin1String("Darwin")) return QStringLiteral("darwin");
    return os.toLower();
}

static QString builtin_get_os() {
    const QString p = platform_name();
    if (p == QLatin1String("win32")) return QStringLiteral("windows");
    if (p == QLatin1String("darwin")) return QStringLiteral("mac");
    return QStringLiteral("linux");
}

static PlatformQuery current() {
    std::lock_guard<std::mutex> lock(seam_mutex);
    return bound;
}

QString get_os() {
    const auto q = current();
    return q.get_os ? q.get_os() : builtin_get_os();
}
bool is_windows() {
    const auto q = current();
    return q.is_windows ? q.is_windows() : platform_name() == QLatin1String("win32");
}
bool is_mac() {
    const auto q = current();
    return q.is_mac ? q.is_mac() : platform_name() == QLatin1String("darwin");
}
bool is_linux() {
    const auto q = current();
    return q.is_linux ? q.is_linux() : platform_name().startsWith(QLatin1String("linux"));
}

void bind_config(const PlatformQuery* config) {
    std::lock_guard<std::mutex> lock(seam_mutex);
    bound = config ? *config : PlatformQuery{};
}

// ---- seams -------------------------------------------------------------------------------
namespace {
RegistryReader registry_reader;
ThreadStarter thread_starter;
QString run_exe_override, run_lib_override;

#ifdef Q_OS_WIN
std::optional<QVariant> system_registry(const QString& root, const QString& key, const QString& value) {
    QSettings reg(root + QLatin1Char('\\') + key, QSettings::NativeFormat);
    if (reg.status() != QSettings::NoError) throw std::runtime_error("registry key cannot be opened");
    const QVariant v = reg.value(value);
    if (!v.isValid()) return std::nullopt;
    return v;
}
#endif
}  // namespace

void set_registry_reader(RegistryReader reader) {
    std::lock_guard<std::mutex> lock(seam_mutex);
    registry_reader = std::move(reader);
}

bool registry_usable() {
    std::lock_guard<std::mutex> lock(seam_mutex);
#ifdef Q_OS_WIN
    return true;
#else
    return bool(registry_reader);
#endif
}

std::optional<QVariant> detail::registry_value(const QString& root, const QString& key, const QString& value) {
    RegistryReader r;
    {
        std::lock_guard<std::mutex> lock(seam_mutex);
        r = registry_reader;
    }
    if (r) return r(root, key, value);
#ifdef Q_OS_WIN
    return system_registry(root, key, value);
#else
    return std::nullopt;
#endif
}

// A registry text value read as a folder: none when missing, unreadable or not text.
static std::optional<QString> registry_text(const QString& root, const QString& key, const QString& value) {
    try {
        const auto v = registry_value(root, key, value);
        if (!v || v->userType() != QMetaType::QString) return std::nullopt;
        return v->toString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void set_thread_starter(ThreadStarter starter) {
    std::lock_guard<std::mutex> lock(seam_mutex);
    thread_starter = std::move(starter);
}

void detail::start_background(std::function<void()> job) {
    ThreadStarter s;
    {
        std::lock_guard<std::mutex> lock(seam_mutex);
        s = thread_starter;
    }
    auto guarded = [job = std::move(job)] {
        try {
            job();
        } catch (const std::exception& e) {
            say(QStringLiteral("⚠️ ") + what(e));
        } catch (...) {
            say(QStringLiteral("⚠️ unknown failure"));
        }
    };
    if (s) s(guarded);
    else std::thread(guarded).detach();
}

void set_run_paths(const QString& exe, const QString& lib) {
    std::lock_guard<std::mutex> lock(seam_mutex);
    run_exe_override = exe;
    run_lib_override = lib;
}

QString _run_lib() {
    {
        std::lock_guard<std::mutex> lock(seam_mutex);
        if (!run_lib_override.isEmpty()) return run_lib_override;
    }
    // The file this code was loaded from, made absolute with links resolved.
    QString file;
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&_run_lib), &module)) {
        std::wstring buf(32768, L'\0');
        const DWORD n = GetModuleFileNameW(module, buf.data(), DWORD(buf.size()));
        file = QString::fromWCharArray(buf.data(), int(n));
    }
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&_run_lib), &info) && info.dli_fname) file = QString::fromLocal8Bit(info.dli_fname);
#endif
    if (file.isEmpty()) return QString();
    const QFileInfo f(file);
    const QString resolved = f.canonicalFilePath();
    return resolved.isEmpty() ? f.absoluteFilePath() : resolved;
}

QString _run_exe() {
    {
        std::lock_guard<std::mutex> lock(seam_mutex);
        if (!run_exe_override.isEmpty()) return run_exe_override;
    }
    // A caller's own program cannot run a library: the ruxbane program beside it runs it.
    const QString dir = QFileInfo(_run_lib()).absolutePath();
    return dir + (is_windows() ? QStringLiteral("/ruxbane.exe") : QStringLiteral("/ruxbane"));
}

// ---- Steam folder ------------------------------------------------------------------------
static bool steam_candidate(const QString& folder) {
    return exists(folder) && exists(join(folder, {QStringLiteral("steam.exe")}));
}

std::optional<QString> _find_steam_windows() {
    if (registry_usable()) {
        const std::pair<const char*, const char*> keys[] = {
            {"HKEY_LOCAL_MACHINE", "SOFTWARE\\WOW6432Node\\Valve\\Steam"},
            {"HKEY_LOCAL_MACHINE", "SOFTWARE\\Valve\\Steam"},
            {"HKEY_CURRENT_USER", "SOFTWARE\\Valve\\Steam"},
        };
        for (const auto& [root, key] : keys) {
            const auto v = registry_text(QString::fromLatin1(root), QString::fromLatin1(key), QStringLiteral("InstallPath"));
            if (v && steam_candidate(*v)) return *v;
        }
    }
    const QStringList candidates = {
        join(qEnvironmentVariable("ProgramFiles(x86)"), {QStringLiteral("Steam")}),
        join(qEnvironmentVariable("ProgramFiles"), {QStringLiteral("Steam")}),
        QStringLiteral("C:/Steam"), QStringLiteral("D:/Steam"), QStringLiteral("E:/Steam"), QStringLiteral("F:/Steam"),
    };
    for (const QString& c : candidates)
        if (steam_candidate(c)) return c;
    return std::nullopt;
}

std::optional<QString> _find_steam_mac() {
    const QString home = QDir::homePath();
    for (const QString& c : {join(home, {"Library", "Application Support", "Steam"}),
                             QStringLiteral("/Applications/Steam.app/Contents/MacOS")})
        if (exists(c)) return c;
    return std::nullopt;
}

std::optional<QString> _find_steam_linux() {
    const QString home = QDir::homePath();
    for (const QString& c : {join(home, {".steam", "steam"}), join(home, {".steam", "root"}),
                             join(home, {".local", "share", "Steam"}), QStringLiteral("/usr/share/steam"),
                             QStringLiteral("/opt/steam")})
        if (exists(c)) return c;
    return std::nullopt;
}

std::optional<QString> _find_steam_path() {
    if (is_windows()) return _find_steam_windows();
    if (is_mac()) return _find_steam_mac();
    return _find_steam_linux();
}

QString _steam_exe(const QString& steam_path) {
    if (is_windows()) return join(steam_path, {QStringLiteral("steam.exe")});
    if (is_mac()) return QStringLiteral("/Applications/Steam.app/Contents/MacOS/steam_osx");
    return join(steam_path, {QStringLiteral("steam.sh")});
}

void _launch_steam_url(const QString& exe, const QString& url) {
    if (is_mac()) start(QStringLiteral("open"), {url});
    else if (is_linux()) start(QStringLiteral("xdg-open"), {url});
    else start(exe, {url});
}

// ---- libraries and games -----------------------------------------------------------------
// Separators unified, empty and "." elements dropped, case ignored on Windows; ".." and links stay.
static QString normalised(const QString& path) {
    QString p = path;
    if (is_windows()) p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = p.startsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString& e : p.split(QLatin1Char('/')))
        if (!e.isEmpty() && e != QLatin1String(".")) kept << e;
    QString out = (absolute ? QStringLiteral("/") : QString()) + kept.join(QLatin1Char('/'));
    return is_windows() ? out.toCaseFolded() : out;
}

static QString read_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read");
    const QByteArray b = f.readAll();
    return zuvo::decode_utf8_lossy(std::string(b.constData(), size_t(b.size())));
}

QStringList _get_steam_libraries(const QString& steam_path) {
    const QString own = join(steam_path, {QStringLiteral("steamapps")});
    QStringList libs{own};
    QStringList seen{normalised(own)};
    const QString vdf = join(own, {QStringLiteral("libraryfolders.vdf")});
    if (!exists(vdf)) return libs;
    try {
        static const QRegularExpression re(QStringLiteral("\"path\"\\s+\"([^\"]+)\""));
        auto it = re.globalMatch(read_text(vdf));
        while (it.hasNext()) {
            QString path = it.next().captured(1);
            path.replace(QStringLiteral("\\\\"), QStringLiteral("/"));
            const QString lib = join(path, {QStringLiteral("steamapps")});
            const QString key = normalised(lib);
            if (exists(lib) && !seen.contains(key)) {
                libs << lib;
                seen << key;
            }
        }
    } catch (const std::exception&) {
        // the libraries found so far are the answer
    }
    return libs;
}

std::vector<SteamGame> _get_steam_games(const QString& steam_path) {
    static const QRegularExpression appid(QStringLiteral("\"appid\"\\s+\"(\\d+)\""));
    static const QRegularExpression name(QStringLiteral("\"name\"\\s+\"([^\"]+)\""));
    static const QRegularExpression state(QStringLiteral("\"StateFlags\"\\s+\"(\\d+)\""));
    static const QRegularExpression size(QStringLiteral("\"SizeOnDisk\"\\s+\"(\\d+)\""));
    std::vector<SteamGame> games;
    for (const QString& lib : _get_steam_libraries(steam_path)) {
        const QDir dir(lib);
        if (!dir.exists()) continue;
        // In the order the folder lists them, unsorted.
        for (const QString& file : dir.entryList({QStringLiteral("appmanifest_*.acf")}, QDir::Files, QDir::Unsorted)) {
            const QString acf = join(lib, {file});
            QString text;
            try {
                text = read_text(acf);
            } catch (const std::exception&) {
                continue;
            }
            const auto id = appid.match(text);
            const auto nm = name.match(text);
            if (!id.hasMatch() || !nm.hasMatch()) continue;
            SteamGame g;
            g.id = id.captured(1);
            g.name = nm.captured(1);
            const auto st = state.match(text);
            const auto sz = size.match(text);
            g.state = st.hasMatch() ? st.captured(1).toLongLong() : 0;
            g.size = sz.hasMatch() ? sz.captured(1).toLongLong() : 0;
            g.lib = is_windows() ? QDir::toNativeSeparators(lib) : lib;
            g.acf = is_windows() ? QDir::toNativeSeparators(acf) : acf;
            games.push_back(g);
        }
    }
    return games;
}

// ---- process and window ------------------------------------------------------------------
bool _is_steam_running() {
    try {
        if (is_windows()) {
            const auto o = run_tool(QStringLiteral("tasklist"), {QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq steam.exe")});
            if (!o.started) return false;
            return QString::fromLocal8Bit(o.out).toLower().contains(QLatin1String("steam.exe"));
        }
        const QString proc = is_mac() ? QStringLiteral("steam_osx") : QStringLiteral("steam");
        const auto o = run_tool(QStringLiteral("pgrep"), {QStringLiteral("-x"), proc});
        if (!o.started) return false;
        return !zuvo::strip(QString::fromLocal8Bit(o.out)).isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<QRect> _get_steam_window_rect() {
    try {
        auto& ws = zuvo::platform::window_system();
        if (!ws.available()) return std::nullopt;
        for (const auto& w : ws.list())
            if (w.title.toLower().contains(QLatin1String("steam")) && w.rect.width() > 200 && w.visible)
                return w.rect;
    } catch (const std::exception&) {
        // no window list: nullopt says no Steam window
    }
    return std::nullopt;
}

}  // namespace ruxbane
