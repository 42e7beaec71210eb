// game_updater: the command words, the per-client result pieces, and the scheduled run.
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

#include "internal.h"
#include "ruxbane.h"
#include "zuvo/args.h"
#include "zuvo/text.h"

namespace ruxbane {

using namespace detail;

namespace {

QString text_value(const Json& params, const char* key, const QString& fallback) {
    if (!params.contains(key)) return fallback;
    const Json& v = params[key];
    if (!v.is_string()) throw TypeError(std::string("'") + key + "' must be text");
    return zuvo::qs(v.get<std::string>());
}

// A name or id: trimmed; none when missing, null or blank.
std::optional<QString> optional_text(const Json& params, const char* key) {
    if (!params.contains(key) || params[key].is_null()) return std::nullopt;
    const Json& v = params[key];
    if (!v.is_string()) throw TypeError(std::string("'") + key + "' must be text");
    const QString t = zuvo::strip(zuvo::qs(v.get<std::string>()));
    if (t.isEmpty()) return std::nullopt;
    return t;
}

long long whole_number(const Json& params, const char* key, long long fallback) {
    if (!params.contains(key)) return fallback;
    const Json& v = params[key];
    if (v.is_string()) {
        const QString t = zuvo::strip(zuvo::qs(v.get<std::string>()));
        static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const long long n = t.toLongLong(&ok);
        if (re.match(t).hasMatch() && ok) return n;
        throw TypeError(zuvo::u8(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(zuvo::qs(v.get<std::string>()))));
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) throw TypeError(std::string("'") + key + "' is out of range");
        return static_cast<long long>(std::trunc(d));
    }
    if (const auto n = zuvo::py_int(v)) return *n;
    throw TypeError(std::string("'") + key + "' must be a whole number");
}

// The value's text form, as print would show it ("True" for a boolean true).
QString text_form(const Json& v) {
    if (v.is_string()) return zuvo::qs(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.is_null()) return QStringLiteral("None");
    if (v.is_number_float()) return zuvo::qs(zuvo::py_float(v.get<double>()));
    return zuvo::qs(v.dump());
}

QString listing(const QString& client, const QStringList& names) {
    QString piece = QStringLiteral("%1 (%2 games): ").arg(client).arg(names.size()) + names.mid(0, 8).join(QStringLiteral(", "));
    if (names.size() > 8) piece += QStringLiteral(" and %1 more").arg(names.size() - 8);
    return piece + QLatin1Char('.');
}

void report(const QString& result, Player* player, const Speak& speak) {
    if (player) player->write_log(QStringLiteral("[VoruDivodar] ") + zuvo::cut_chars(result, 100));
    if (speak) speak(result);
}

void start_watcher(const QString& steam_path, const Speak& speak) {
    start_background([steam_path, speak] { _watch_and_shutdown(steam_path, speak); });
}

}  // namespace

QString game_updater(const Json& parameters, Player* player, Speak speak) {
    if (!parameters.is_object()) throw TypeError("parameters must be a map");
    const QString action = zuvo::strip(text_value(parameters, "action", QStringLiteral("update")).toLower());
    const QString platform = zuvo::strip(text_value(parameters, "platform", QStringLiteral("both")).toLower());
    const std::optional<QString> game_name = optional_text(parameters, "game_name");
    std::optional<QString> app_id = optional_text(parameters, "app_id");
    const long long hour = whole_number(parameters, "hour", 3);
    const long long minute = whole_number(parameters, "minute", 0);
    const bool shutdown_when_done =
        parameters.contains("shutdown_when_done") && text_form(parameters["shutdown_when_done"]).toLower() == QLatin1String("true");
    // An app id is digits only; anything else counts as none.
    if (app_id && !QRegularExpression(QStringLiteral("^[0-9]+$")).match(*app_id).hasMatch()) app_id.reset();

    const bool steam = platform == QLatin1String("steam") || platform == QLatin1String("both");
    const bool epic = platform == QLatin1String("epic") || platform == QLatin1String("both");

    if (action == QLatin1String("schedule")) return _schedule_daily_update(hour, minute);
    if (action == QLatin1String("cancel_schedule")) return _cancel_scheduled_update();
    if (action == QLatin1String("schedule_status")) return _get_schedule_status();

    QStringList pieces;
    if (action == QLatin1String("list")) {
        if (steam) {
            const auto path = _find_steam_path();
            if (!path) pieces << QStringLiteral("Steam: Not installed.");
            else {
                QStringList names;
                for (const SteamGame& g : _get_steam_games(*path)) names << g.name;
                pieces << (names.isEmpty() ? QStringLiteral("Steam: No games found.") : listing(QStringLiteral("Steam"), names));
            }
        }
        if (epic) {
            if (is_linux()) pieces << QStringLiteral("Epic: Not natively supported on Linux.");
            else {
                QStringList names;
                for (const EpicGame& g : _get_epic_games()) names << g.name;
                pieces << (names.isEmpty() ? QStringLiteral("Epic: No games found.") : listing(QStringLiteral("Epic"), names));
            }
        }
        return pieces.isEmpty() ? QStringLiteral("No platforms found.") : pieces.join(QStringLiteral(" | "));
    }

    if (action == QLatin1String("download_status")) {
        if (steam) {
            const auto path = _find_steam_path();
            pieces << (path ? _get_download_status(*path) : QStringLiteral("Steam: Not installed."));
        }
        if (epic) pieces << QStringLiteral("Epic download status not available directly.");
        return pieces.join(QLatin1Char(' '));
    }

    if (action != QLatin1String("install") && action != QLatin1String("update"))
        return QStringLiteral("Unknown action: '%1'.").arg(action);

    if (steam) {
        const auto path = _find_steam_path();
        if (!path) {
            pieces << QStringLiteral("Steam: Not installed.");
        } else {
            if (game_name) {
                const QString lower = game_name->toLower();
                bool installed = false;
                for (const SteamGame& g : _get_steam_games(*path)) installed = installed || g.name.toLower().contains(lower);
                if (!installed) {
                    QString result = _install_steam_game(*path, game_name, app_id);
                    if (shutdown_when_done) {
                        start_watcher(*path, speak);
                        result += QStringLiteral(" Auto-shutdown enabled.");
                    }
                    report(result, player, speak);
                    return result;
                }
                pieces << QStringLiteral("Steam: ") + _update_steam_games(*path, game_name);
            } else if (action == QLatin1String("install")) {
                pieces << QStringLiteral("Steam: Please specify a game name to install.");
            } else {
                pieces << QStringLiteral("Steam: ") + _update_steam_games(*path);
            }
            if (shutdown_when_done) {
                start_watcher(*path, speak);
                pieces << QStringLiteral("Auto-shutdown enabled.");
            }
        }
    }
    if (epic) {
        if (is_linux()) pieces << QStringLiteral("Epic: Not natively supported on Linux. Use Heroic Launcher.");
        else {
            const auto exe = _find_epic_exe();
            pieces << (exe ? QStringLiteral("Epic: ") + _update_epic_games(exe, game_name) : QStringLiteral("Epic: Not installed."));
        }
    }
    const QString result = pieces.isEmpty() ? QStringLiteral("Nothing to do.") : pieces.join(QStringLiteral(" | "));
    report(result, player, speak);
    return result;
}

int run_program(const QStringList& args) {
    if (!args.contains(QStringLiteral("--scheduled"))) return 0;
    zuvo::log_line(QString(), QStringLiteral("[VoruDivodar] 🕐 Scheduled run at ") +
                                  QDateTime::currentDateTime().toString(QStringLiteral("HH:mm")));
    Json command = Json::object();
    command["action"] = "update";
    command["platform"] = "both";
    const QString result = game_updater(command);
    zuvo::log_line(QString(), QStringLiteral("[VoruDivodar] ✅ ") + result);
    return 0;
}

}  // namespace ruxbane
