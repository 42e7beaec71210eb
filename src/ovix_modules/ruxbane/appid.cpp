// Steam app-id lookup: installed games, the alias table, then the store search.
#include <QDir>
#include <QUrl>

#include "internal.h"
#include "ruxbane.h"
#include "zuvo/endpoints.h"
#include "zuvo/files.h"
#include "zuvo/http.h"
#include "zuvo/text.h"

namespace ruxbane {

using namespace detail;

const std::vector<KnownApp>& KNOWN_APPIDS() {
    static const std::vector<KnownApp> table = {
        {"pubg", "578080", "PUBG: Battlegrounds"},
        {"pubg battlegrounds", "578080", "PUBG: Battlegrounds"},
        {"pubg: battlegrounds", "578080", "PUBG: Battlegrounds"},
        {"battlegrounds", "578080", "PUBG: Battlegrounds"},
        {"gta5", "271590", "Grand Theft Auto V"},
        {"gta v", "271590", "Grand Theft Auto V"},
        {"grand theft auto v", "271590", "Grand Theft Auto V"},
        {"cs2", "730", "Counter-Strike 2"},
        {"csgo", "730", "Counter-Strike 2"},
        {"counter-strike 2", "730", "Counter-Strike 2"},
        {"counter strike 2", "730", "Counter-Strike 2"},
        {"dota2", "570", "Dota 2"},
        {"dota 2", "570", "Dota 2"},
        {"rust", "252490", "Rust"},
        {"valheim", "892970", "Valheim"},
        {"cyberpunk", "1091500", "Cyberpunk 2077"},
        {"cyberpunk 2077", "1091500", "Cyberpunk 2077"},
        {"elden ring", "1245620", "ELDEN RING"},
        {"minecraft", "1672970", "Minecraft Launcher"},
        {"apex legends", "1172470", "Apex Legends"},
        {"apex", "1172470", "Apex Legends"},
        {"fortnite", "1517990", "Fortnite"},
        {"goose goose duck", "1568590", "Goose Goose Duck"},
        {"among us", "945360", "Among Us"},
        {"fall guys", "1097150", "Fall Guys"},
        {"rocket league", "252950", "Rocket League"},
        {"warframe", "230410", "Warframe"},
        {"destiny 2", "1085660", "Destiny 2"},
        {"team fortress 2", "440", "Team Fortress 2"},
        {"tf2", "440", "Team Fortress 2"},
        {"left 4 dead 2", "550", "Left 4 Dead 2"},
        {"l4d2", "550", "Left 4 Dead 2"},
        {"paladins", "444090", "Paladins"},
        {"smite", "386360", "SMITE"},
        {"war thunder", "236390", "War Thunder"},
        {"world of warships", "552990", "World of Warships"},
        {"path of exile", "238960", "Path of Exile"},
        {"poe", "238960", "Path of Exile"},
        {"lost ark", "1599340", "Lost Ark"},
        {"new world", "1063730", "New World: Aeternum"},
    };
    return table;
}

QString _store_quote(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("/")));
}

double store_timeout_s() {
    const auto settings = zuvo::read_json_file_kept(QDir::homePath() + QStringLiteral("/.ovix/config.json")).json;
    if (settings && settings->is_object()) {
        const auto it = settings->find("game_store_timeout_s");
        if (it != settings->end() && it->is_number() && it->get<double>() > 0) return it->get<double>();
    }
    return 6.0;
}

static AppIdPair found(const QString& id, const QString& name) { return {id, name}; }

AppIdPair _search_steam_appid(const QString& game_name) {
    const QString key = zuvo::strip(game_name.toLower());

    if (const auto steam = _find_steam_path())
        for (const SteamGame& g : _get_steam_games(*steam))
            if (g.name.toLower().contains(key)) return found(g.id, g.name);

    for (const KnownApp& a : KNOWN_APPIDS())
        if (a.alias == key) {
            say(QStringLiteral("📖 Bilinen: %1 (%2)").arg(a.name, a.id));
            return found(a.id, a.name);
        }

    // Partial matches stand as whole words, so "trust" is not Rust.
    for (const KnownApp& a : KNOWN_APPIDS())
        if (key.isEmpty() || contains_words(a.alias, key) || contains_words(key, a.alias)) {
            say(QStringLiteral("📖 Kısmi eşleşme: %1 (%2)").arg(a.name, a.id));
            return found(a.id, a.name);
        }

    try {
        zuvo::HttpRequest req;
        req.url = zuvo::u8(zuvo::endpoint(QStringLiteral("game_store")) + QStringLiteral("/api/storesearch/?term=") +
                           _store_quote(game_name) + QStringLiteral("&l=english&cc=US"));
        req.raw_target = true;
        req.headers = {{"User-Agent", "Mozilla/5.0"}};
        req.timeout_s = store_timeout_s();
        const zuvo::HttpResponse res = zuvo::http_request(req);
        if (!res.ok()) throw std::runtime_error("HTTP Error " + std::to_string(res.status));
        Json body;
        const std::string text = res.body;
        if (zuvo::sanitize_utf8(text) != text) throw std::runtime_error("reply is not UTF-8 text");
        if (!zuvo::json_parse(text, body)) throw std::runtime_error("reply is not JSON");
        if (!body.is_object()) throw std::runtime_error("reply is not a JSON object");
        const Json items = body.contains("items") ? body["items"] : Json::array();
        if (!items.is_array()) throw std::runtime_error("'items' is not a list");
        if (items.empty()) return {std::nullopt, std::nullopt};
        const Json& hit = items[0];
        if (!hit.is_object() || !hit.contains("id") || !hit.contains("name"))
            throw std::runtime_error("first hit has no id or name");
        const Json& id = hit["id"];
        QString id_text;
        if (id.is_number_integer() || id.is_number_unsigned()) id_text = QString::number(id.get<long long>());
        else if (id.is_string()) id_text = zuvo::qs(id.get<std::string>());
        else throw std::runtime_error("first hit's id is not a number");
        if (!hit["name"].is_string()) throw std::runtime_error("first hit's name is not text");
        const QString name = zuvo::qs(hit["name"].get<std::string>());
        say(QStringLiteral("🌐 Store API: %1 (%2)").arg(name, id_text));
        return found(id_text, name);
    } catch (const std::exception& e) {
        say(QStringLiteral("⚠️ AppID arama başarısız: ") + what(e).simplified());
        return {std::nullopt, std::nullopt};
    }
}

}  // namespace ruxbane
