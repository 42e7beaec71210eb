// The Epic Games Launcher (the Heroic launcher on Linux): executable, manifests, process and
// its app links.
#include <QDir>
#include <QFile>

#include "internal.h"
#include "ruxbane.h"
#include "zuvo/clock.h"
#include "zuvo/text.h"

namespace ruxbane {

using namespace detail;

std::optional<QString> _find_epic_exe_windows() {
    if (registry_usable()) {
        const std::pair<const char*, const char*> keys[] = {
            {"HKEY_LOCAL_MACHINE", "SOFTWARE\\WOW6432Node\\EpicGames\\EpicGamesLauncher"},
            {"HKEY_LOCAL_MACHINE", "SOFTWARE\\EpicGames\\EpicGamesLauncher"},
            {"HKEY_CURRENT_USER", "SOFTWARE\\EpicGames\\EpicGamesLauncher"},
        };
        for (const auto& [root, key] : keys) {
            try {
                const auto v = registry_value(QString::fromLatin1(root), QString::fromLatin1(key), QStringLiteral("AppDataPath"));
                if (!v || v->userType() != QMetaType::QString) continue;
                const QString c = join(v->toString(), {"Binaries", "Win64", "EpicGamesLauncher.exe"});
                if (exists(c)) return c;
            } catch (const std::exception&) {
                // this key cannot be read; the next one is tried
            }
        }
    }
    const QStringList tail = {"Epic Games", "Launcher", "Portal", "Binaries", "Win64", "EpicGamesLauncher.exe"};
    for (const QString& c : {join(qEnvironmentVariable("ProgramFiles(x86)"), tail), join(qEnvironmentVariable("ProgramFiles"), tail),
                             join(qEnvironmentVariable("LOCALAPPDATA"),
                                  {"EpicGamesLauncher", "Portal", "Binaries", "Win64", "EpicGamesLauncher.exe"})})
        if (exists(c)) return c;
    return std::nullopt;
}

std::optional<QString> _find_epic_exe_mac() {
    const QString p = QStringLiteral("/Applications/Epic Games Launcher.app/Contents/MacOS/EpicGamesLauncher");
    if (exists(p)) return p;
    return std::nullopt;
}

std::optional<QString> _find_epic_exe_linux() {
    for (const QString& c : {join(QDir::homePath(), {".local", "bin", "heroic"}), QStringLiteral("/usr/bin/heroic")})
        if (exists(c)) return c;
    return std::nullopt;
}

std::optional<QString> _find_epic_exe() {
    if (is_windows()) return _find_epic_exe_windows();
    if (is_mac()) return _find_epic_exe_mac();
    return _find_epic_exe_linux();
}

std::optional<QString> _epic_manifests_path() {
    QString p;
    if (is_windows()) {
        QString base = qEnvironmentVariable("PROGRAMDATA");
        if (!qEnvironmentVariableIsSet("PROGRAMDATA")) base = QStringLiteral("C:/ProgramData");
        p = join(base, {"Epic", "EpicGamesLauncher", "Data", "Manifests"});
    } else if (is_mac()) {
        p = join(QDir::homePath(), {"Library", "Application Support", "Epic", "EpicGamesLauncher", "Data", "Manifests"});
    } else {
        return std::nullopt;
    }
    if (exists(p)) return p;
    return std::nullopt;
}

static QString text_member(const Json& o, const char* key) {
    if (!o.contains(key)) return QString();
    const Json& v = o[key];
    // A value that is not text counts as missing.
    return v.is_string() ? zuvo::qs(v.get<std::string>()) : QString();
}

std::vector<EpicGame> _get_epic_games() {
    std::vector<EpicGame> games;
    const auto folder = _epic_manifests_path();
    if (!folder) return games;
    const QDir dir(*folder);
    // In the order the folder lists them, unsorted.
    for (const QString& file : dir.entryList({QStringLiteral("*.item")}, QDir::Files, QDir::Unsorted)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray b = f.readAll();
        Json o;
        if (b.startsWith("\xEF\xBB\xBF") || !zuvo::json_parse(std::string(b.constData(), size_t(b.size())), o) || !o.is_object())
            continue;
        const QString app = text_member(o, "AppName");
        QString name = text_member(o, "DisplayName");
        if (name.isEmpty()) name = app;
        if (name.isEmpty()) continue;
        games.push_back({app, name});
    }
    return games;
}

bool _is_epic_running() {
    try {
        if (is_windows()) {
            const auto o = run_tool(QStringLiteral("tasklist"), {QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq EpicGamesLauncher.exe")});
            return o.started && QString::fromLocal8Bit(o.out).toLower().contains(QLatin1String("epicgameslauncher.exe"));
        }
        const QString proc = is_mac() ? QStringLiteral("EpicGamesLauncher") : QStringLiteral("heroic");
        const auto o = run_tool(QStringLiteral("pgrep"), {QStringLiteral("-x"), proc});
        return o.started && !zuvo::strip(QString::fromLocal8Bit(o.out)).isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

static QString app_link(const EpicGame& g) { return EPIC_APP_LINK + g.id + QStringLiteral("?action=launch&silent=true"); }

QString _update_epic_games(const std::optional<QString>& epic_exe, const std::optional<QString>& game_name) {
    const std::vector<EpicGame> games = _get_epic_games();
    const bool have_exe = epic_exe && !epic_exe->isEmpty();
    if (game_name && !game_name->isEmpty()) {
        const QString key = game_name->toLower();
        const EpicGame* match = nullptr;
        for (const EpicGame& g : games)
            if (g.name.toLower().contains(key)) {
                match = &g;
                break;
            }
        if (!match) return QStringLiteral("'%1' not found in Epic.").arg(*game_name);
        try {
            const QString link = app_link(*match);
            if (is_mac()) start(QStringLiteral("open"), {link});
            else if (is_linux()) start(have_exe ? QDir::toNativeSeparators(*epic_exe) : QStringLiteral("xdg-open"), {link});
            else start(QDir::toNativeSeparators(*epic_exe), {link});
            return QStringLiteral("Opened Epic for '%1'.").arg(match->name);
        } catch (const std::exception& e) {
            return QStringLiteral("Epic update failed: ") + what(e);
        }
    }
    const int n = int(games.size());
    try {
        if (is_mac()) {
            start(QStringLiteral("open"), {QStringLiteral("-a"), QStringLiteral("Epic Games Launcher")});
        } else if (is_linux()) {
            if (!have_exe) return QStringLiteral("Epic Games is not natively supported on Linux. Consider using Heroic Launcher.");
            start(QDir::toNativeSeparators(*epic_exe), {});
        } else if (_is_epic_running()) {
            for (size_t i = 0; i < games.size() && i < 10; ++i) {
                start(QDir::toNativeSeparators(*epic_exe), {app_link(games[i])});
                zuvo::clock().sleep(0.5);
            }
            return QStringLiteral("Triggered update check for %1 Epic game(s).").arg(n);
        } else {
            start(QDir::toNativeSeparators(have_exe ? *epic_exe : QString()), {});
        }
    } catch (const std::exception& e) {
        return QStringLiteral("Epic launch failed: ") + what(e);
    }
    if (n == 0) return QStringLiteral("Epic Games Launcher opened.");
    return QStringLiteral("Epic Games Launcher opened. %1 game(s) will be checked.").arg(n);
}

}  // namespace ruxbane
