// Answers from web services: the weather line, currency conversion and crypto prices.
#include <QSet>

#include "internal.h"
#include "zuvo/endpoints.h"
#include "zuvo/http.h"

namespace quenlo {

namespace {

const QSet<QString>& currencies() {
    static const QSet<QString> cur = [] {
        QSet<QString> s;
        for (const QString& c : QStringLiteral("USD INR EUR GBP JPY AUD CAD CNY AED SAR PKR BDT NPR LKR SGD CHF RUB BRL ZAR "
                                               "KRW THB MYR IDR TRY NZD HKD SEK NOK")
                                    .split(QLatin1Char(' ')))
            s.insert(c);
        return s;
    }();
    return cur;
}

const std::vector<std::pair<QString, QString>>& coins() {
    static const std::vector<std::pair<QString, QString>> c = {
        {"bitcoin", "bitcoin"}, {"btc", "bitcoin"},       {"ethereum", "ethereum"}, {"eth", "ethereum"},
        {"dogecoin", "dogecoin"}, {"doge", "dogecoin"},   {"solana", "solana"},     {"sol", "solana"},
        {"xrp", "ripple"},      {"ripple", "ripple"},     {"bnb", "binancecoin"},   {"cardano", "cardano"},
        {"litecoin", "litecoin"}};
    return c;
}

// Everything but unreserved ASCII as %XX, so a blank goes out as %20.
std::string path_piece(const QString& s) { return QUrl::toPercentEncoding(s).toStdString(); }

std::string base(const char* service) { return zuvo::u8(zuvo::endpoint(QLatin1String(service))); }

}  // namespace

const QSet<QString>& CUR() { return currencies(); }
const std::vector<std::pair<QString, QString>>& COINS() { return coins(); }

QString Quick::f_weather(const Match& m) {
    const QString city = zuvo::strip(m.group(QStringLiteral("city")).value_or(QString()));
    try {
        zuvo::HttpRequest req;
        // The format codes of the one-line reply leave exactly as written.
        req.url = base("weather") + "/" + path_piece(city) + "?format=%l:+%c+%t+(feels+%f),+humidity+%h,+wind+%w";
        req.raw_target = true;
        req.headers = {{"User-Agent", "curl"}};
        req.timeout_s = options_.timing.web_timeout_s;
        const zuvo::HttpResponse r = zuvo::http_request(req);
        if (r.status >= 400) return QStringLiteral("Weather service abhi available nahi.");
        return QStringLiteral("🌤️ ") + zuvo::strip(zuvo::decode_utf8_lossy(r.body));
    } catch (...) {
        return QStringLiteral("Weather ke liye internet chahiye.");
    }
}

QString Quick::f_currency(const Match& m) {
    const double amount = _num(m.group(QStringLiteral("amt")).value_or(QString()));
    const QString a = m.group(QStringLiteral("a")).value_or(QString()).toUpper();
    const QString b = m.group(QStringLiteral("b")).value_or(QString()).toUpper();
    if (!currencies().contains(a) || !currencies().contains(b)) return QString();
    double rate = 0;
    try {
        zuvo::HttpRequest req;
        req.url = base("exchange_rates") + "/v6/latest/" + zuvo::u8(a);
        req.timeout_s = options_.timing.web_timeout_s;
        const zuvo::HttpResponse r = zuvo::http_request(req);
        Json body;
        if (!zuvo::json_parse(r.body, body) || !body.is_object()) return QString();
        const auto rates = body.find("rates");
        if (rates == body.end() || !rates->is_object()) return QString();
        const auto it = rates->find(zuvo::u8(b));
        if (it == rates->end() || !it->is_number()) return QString();
        rate = it->get<double>();
    } catch (...) {
        return QString();  // silent: a later route may answer
    }
    return QStringLiteral("💱 %1 %2 = %3 %4 (live rate %5)")
        .arg(_fmt(amount), a, grouped(amount * rate, 2), b, QString::fromStdString(zuvo::format_fixed(rate, 4)));
}

QString Quick::f_crypto(const Match& m) {
    const QString word = m.group(QStringLiteral("coin")).value_or(QString()).toLower();
    QString id;
    for (const auto& [w, i] : coins())
        if (w == word) id = i;
    if (id.isEmpty()) return QString();
    Json entry;
    try {
        zuvo::HttpRequest req;
        req.url = base("crypto_prices") + "/api/v3/simple/price?ids=" + path_piece(id) +
                  "&vs_currencies=usd%2Cinr&include_24hr_change=true";
        req.raw_target = true;
        req.timeout_s = options_.timing.web_timeout_s;
        const zuvo::HttpResponse r = zuvo::http_request(req);
        Json body;
        if (!zuvo::json_parse(r.body, body) || !body.is_object()) throw std::runtime_error("not a price reply");
        const auto it = body.find(zuvo::u8(id));
        if (it == body.end()) throw std::runtime_error("no price for the coin");
        entry = *it;
    } catch (...) {
        return QStringLiteral("Crypto price ke liye internet chahiye.");
    }
    // Fields missing from the coin's entry are the router's to report.
    const double usd = number(member(entry, "usd"));
    const double inr = number(member(entry, "inr"));
    const Json change = member_or_null(entry, "usd_24h_change");
    const double ch = change.is_null() && !entry.contains("usd_24h_change") ? 0.0 : number(change);
    QString change_text = QString::fromStdString(zuvo::format_fixed(ch, 1));
    if (!change_text.startsWith(QLatin1Char('-'))) change_text.prepend(QLatin1Char('+'));
    const QString name = id.left(1).toUpper() + id.mid(1).toLower();
    return QStringLiteral("🪙 %1: $%2 / ₹%3 (%4% 24h)").arg(name, grouped(usd, 2), grouped(inr, 0), change_text);
}

}  // namespace quenlo
