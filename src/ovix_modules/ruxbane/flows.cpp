// Steam's update and install flows: the client started when needed, then its own links.
#include "internal.h"
#include "ruxbane.h"
#include "zuvo/clock.h"

namespace ruxbane {

using namespace detail;

bool _ensure_steam_running(const QString& steam_path) {
    if (_is_steam_running()) return true;
    const QString exe = _steam_exe(steam_path);
    if (!exists(exe)) {
        say(QStringLiteral("❌ Steam bulunamadı: ") + exe);
        return false;
    }
    say(QStringLiteral("🚀 Steam başlatılıyor..."));
    if (is_mac()) start(QStringLiteral("open"), {QStringLiteral("-a"), QStringLiteral("Steam")});
    else start(exe, {});
    for (int poll = 0; poll < 20; ++poll) {
        zuvo::clock().sleep(1);
        if (_is_steam_running()) {
            say(QStringLiteral("✅ Steam çalışıyor"));
            zuvo::clock().sleep(4);
            if (is_windows()) {
                _handle_steam_profile_selection();
                zuvo::clock().sleep(2);
            }
            return true;
        }
    }
    say(QStringLiteral("⚠️ Steam başlatılamadı"));
    return false;
}

static bool given(const std::optional<QString>& v) { return v && !v->isEmpty(); }

QString _update_steam_games(const QString& steam_path, const std::optional<QString>& game_name) {
    if (!_ensure_steam_running(steam_path)) return QStringLiteral("Could not start Steam.");
    const QString exe = _steam_exe(steam_path);
    const std::vector<SteamGame> games = _get_steam_games(steam_path);
    if (games.empty()) return QStringLiteral("No Steam games found.");
    std::vector<SteamGame> targets;
    if (given(game_name)) {
        const QString name_lower = game_name->toLower();
        for (const SteamGame& g : games)
            if (g.name.toLower().contains(name_lower)) targets.push_back(g);
        if (targets.empty()) {
            QStringList first;
            for (size_t i = 0; i < games.size() && i < 5; ++i) first << games[i].name;
            return QStringLiteral("Game '%1' not found. Installed: %2...").arg(*game_name, first.join(QStringLiteral(", ")));
        }
    } else {
        targets = games;
    }
    QStringList started, running, updated, errors;
    for (const SteamGame& g : targets) {
        if (g.state == 4) updated << g.name;
        else if (g.state == 1026) running << g.name;
        else {
            try {
                _launch_steam_url(exe, STEAM_UPDATE_LINK + g.id);
                started << g.name;
                zuvo::clock().sleep(0.3);
            } catch (const std::exception& e) {
                errors << g.name + QStringLiteral(": ") + what(e);
            }
        }
    }
    QStringList sentences;
    if (!started.isEmpty()) {
        QString s = QStringLiteral("Update started for: ") + started.mid(0, 3).join(QStringLiteral(", "));
        if (started.size() > 3) s += QStringLiteral(" and %1 more").arg(started.size() - 3);
        sentences << s + QLatin1Char('.');
    }
    if (!running.isEmpty()) sentences << QStringLiteral("Already updating: ") + running.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!updated.isEmpty()) {
        if (given(game_name)) sentences << updated.first() + QStringLiteral(" is already up to date.");
        else sentences << QStringLiteral("%1 game(s) already up to date.").arg(updated.size());
    }
    if (!errors.isEmpty()) sentences << QStringLiteral("Errors: ") + errors.join(QStringLiteral("; ")) + QLatin1Char('.');
    return sentences.join(QLatin1Char(' '));
}

QString _install_steam_game(const QString& steam_path, const std::optional<QString>& game_name_in,
                            const std::optional<QString>& app_id_in) {
    std::optional<QString> game_name = given(game_name_in) ? game_name_in : std::nullopt;
    // An app id is digits only; anything else counts as none.
    std::optional<QString> app_id;
    if (given(app_id_in)) {
        bool digits = true;
        for (const QChar c : *app_id_in) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (digits) app_id = app_id_in;
    }
    if (!_ensure_steam_running(steam_path)) return QStringLiteral("Could not start Steam.");
    const QString exe = _steam_exe(steam_path);
    const std::vector<SteamGame> installed = _get_steam_games(steam_path);
    std::optional<SteamGame> already;
    if (app_id) {
        for (const SteamGame& g : installed)
            if (g.id == *app_id) {
                already = g;
                break;
            }
    } else if (game_name) {
        const QString name_lower = game_name->toLower();
        for (const SteamGame& g : installed)
            if (g.name.toLower().contains(name_lower)) {
                already = g;
                break;
            }
    } else {
        return QStringLiteral("Please specify a game name or AppID.");
    }
    if (already) {
        switch (already->state) {
        case 4: return QStringLiteral("'%1' is already installed and up to date.").arg(already->name);
        case 1026: return QStringLiteral("'%1' is currently downloading or updating.").arg(already->name);
        case 6:
        case 516:
            _launch_steam_url(exe, STEAM_UPDATE_LINK + already->id);
            return QStringLiteral("'%1' has a pending update. Update started.").arg(already->name);
        default: return QStringLiteral("'%1' is already installed.").arg(already->name);
        }
    }
    if (!app_id) {
        const auto [found_id, found_name] = _search_steam_appid(*game_name);
        if (!found_id || found_id->isEmpty())
            return QStringLiteral("Could not find '%1' on Steam. Try providing the AppID directly.").arg(*game_name);
        app_id = found_id;
        if (found_name && !found_name->isEmpty()) game_name = found_name;
        say(QStringLiteral("🔍 Kuruluyor: %1 (AppID: %2)").arg(*game_name, *app_id));
    }
    const QString shown = game_name ? *game_name : *app_id;
    try {
        _launch_steam_url(exe, STEAM_INSTALL_LINK + *app_id);
        if (is_windows()) start_background([shown] { _handle_install_dialog(shown); });
        return QStringLiteral("Install started for '%1'. Steam will open the download dialog.").arg(shown);
    } catch (const std::exception& e) {
        return QStringLiteral("Install failed: ") + what(e);
    }
}

}  // namespace ruxbane
