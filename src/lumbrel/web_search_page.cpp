#include "lumbrel/web_search_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "lumbrel/bus.h"
#include "lumbrel/kit.h"
#include "pellhand/pellhand.h"
#include "skelda/segmented.h"
#include "skelda/style.h"
#include "zuvo/text.h"

namespace lumbrel {

const std::vector<WebSearchPage::Engine> WebSearchPage::ENGINES = {
    {QStringLiteral("google"), QStringLiteral("Google"), QStringLiteral("https://www.google.com/search?q={q}")},
    {QStringLiteral("youtube"), QStringLiteral("YouTube"),
     QStringLiteral("https://www.youtube.com/results?search_query={q}")},
    {QStringLiteral("bing"), QStringLiteral("Bing"), QStringLiteral("https://www.bing.com/search?q={q}")},
    {QStringLiteral("ddg"), QStringLiteral("DuckDuckGo"), QStringLiteral("https://duckduckgo.com/?q={q}")},
    {QStringLiteral("wiki"), QStringLiteral("Wikipedia"),
     QStringLiteral("https://en.wikipedia.org/w/index.php?search={q}")},
};

const std::vector<WebSearchPage::Site> WebSearchPage::SITES = {
    {QStringLiteral("YouTube"), QStringLiteral("youtube"), QStringLiteral("https://www.youtube.com")},
    {QStringLiteral("Gmail"), QStringLiteral("mail"), QStringLiteral("https://mail.google.com")},
    {QStringLiteral("Drive"), QStringLiteral("folder"), QStringLiteral("https://drive.google.com")},
    {QStringLiteral("Maps"), QStringLiteral("pin"), QStringLiteral("https://maps.google.com")},
    {QStringLiteral("News"), QStringLiteral("news"), QStringLiteral("https://news.google.com")},
    {QStringLiteral("GitHub"), QStringLiteral("code"), QStringLiteral("https://github.com")},
    {QStringLiteral("WhatsApp Web"), QStringLiteral("whatsapp"), QStringLiteral("https://web.whatsapp.com")},
    {QStringLiteral("Translate"), QStringLiteral("translate"), QStringLiteral("https://translate.google.com")},
};

namespace {
const WebSearchPage::Engine& engine_of(const QString& key) {
    for (const auto& e : WebSearchPage::ENGINES)
        if (e.key == key) return e;
    throw std::out_of_range("unknown search engine: " + key.toStdString());
}
}  // namespace

QString WebSearchPage::form_encode(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char ch : text.toUtf8()) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
            c == '-' || c == '~') {
            out += QLatin1Char(char(c));
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        }
    }
    return out;
}

QString WebSearchPage::search_url(const QString& key, const QString& query) {
    QString url = engine_of(key).url;
    return url.replace(QStringLiteral("{q}"), form_encode(query));
}

WebSearchPage::WebSearchPage(Bus* bus_, QWidget* parent)
    : skelda::PageBase(QStringLiteral("Web & Search"), QStringLiteral("Browser search, quick sites aur website builder"),
                       QStringLiteral("globe")),
      bus(bus_) {
    if (parent) setParent(parent);
    // Search
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Search"), QStringLiteral("search"));
        skelda::Segmented::Options options;
        for (const auto& e : ENGINES) options.emplace_back(e.key, e.label);
        seg = new skelda::Segmented(options, QStringLiteral("google"));
        connect(seg, &skelda::Segmented::changed, this,
                [this](const QString& k) { guarded(bus, "search engine", [&] { _eng(k); }); });
        lay->addWidget(seg);
        auto* row = new QHBoxLayout;
        q = new QLineEdit;
        q->setPlaceholderText(QStringLiteral("Kya search karna hai?"));
        q->setStyleSheet(INPUT_CSS);
        connect(q, &QLineEdit::returnPressed, this, [this] { guarded(bus, "web search", [this] { _search(); }); });
        row->addWidget(q, 1);
        search_btn = skelda::pill(QStringLiteral("Search"), QStringLiteral("search"), QStringLiteral("primary"));
        connect(search_btn, &QPushButton::clicked, this, [this] { guarded(bus, "web search", [this] { _search(); }); });
        row->addWidget(search_btn);
        ask_btn = skelda::pill(QStringLiteral("ZUVO se poocho"), QStringLiteral("sparkle"));
        connect(ask_btn, &QPushButton::clicked, this, [this] { guarded(bus, "ask", [this] { _ask(); }); });
        row->addWidget(ask_btn);
        lay->addLayout(row);
        body->addWidget(card);
    }
    // Quick sites
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Quick sites"), QStringLiteral("globe"));
        auto* sites = new QGridLayout;
        sites->setSpacing(8);
        for (size_t i = 0; i < SITES.size(); ++i) {
            const Site& s = SITES[i];
            QPushButton* b = skelda::pill(s.label, s.icon);
            const QString url = s.url;
            connect(b, &QPushButton::clicked, this, [this, url] { guarded(bus, "quick site", [&] { _open_site(url); }); });
            sites->addWidget(b, int(i) / 4, int(i) % 4);
            site_btns.push_back(b);
        }
        lay->addLayout(sites);
        body->addWidget(card);
    }
    // Website builder
    {
        auto [card, lay] = skelda::make_card(QStringLiteral("Website Builder"), QStringLiteral("code"));
        site = new QLineEdit;
        site->setPlaceholderText(QStringLiteral("Kaisi website? (jaise: dark portfolio website for a photographer)"));
        site->setStyleSheet(INPUT_CSS);
        auto* row = new QHBoxLayout;
        build_btn = skelda::pill(QStringLiteral("Website banao"), QStringLiteral("sparkle"), QStringLiteral("primary"));
        connect(build_btn, &QPushButton::clicked, this, [this] { guarded(bus, "website", [this] { _build(); }); });
        hexaloom_btn = skelda::pill(QStringLiteral("Hexaloom kholo"), QStringLiteral("globe"));
        connect(hexaloom_btn, &QPushButton::clicked, bus, &Bus::hexaloom);
        coder_btn = skelda::pill(QStringLiteral("ZUVO Coder"), QStringLiteral("code"));
        connect(coder_btn, &QPushButton::clicked, bus, &Bus::coder);
        row->addWidget(build_btn);
        row->addWidget(hexaloom_btn);
        row->addWidget(coder_btn);
        row->addStretch();
        lay->addWidget(site);
        lay->addLayout(row);
        body->addWidget(card);
    }
    body->addStretch(1);
}

void WebSearchPage::_eng(const QString& k) {
    engine = k;
    seg->set_current(k);
}

void WebSearchPage::_search() {
    const QString query = zuvo::strip(q->text());
    if (query.isEmpty()) return;
    const Engine& e = engine_of(engine);
    const pellhand::ActionResult r = pellhand::open_url(search_url(e.key, query));
    // A browser that did not open is reported as such, not as a search done.
    if (!r.ok) {
        emit bus->toast(QStringLiteral("✗ ") + r.message);
        return;
    }
    emit bus->toast(QStringLiteral("✓ ") + e.label + QStringLiteral(" search: ") + query);
}

void WebSearchPage::_open_site(const QString& url) {
    const pellhand::ActionResult r = pellhand::open_url(url);
    emit bus->toast((r.ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + r.message);
}

void WebSearchPage::_ask() {
    const QString query = zuvo::strip(q->text());
    if (query.isEmpty()) return;
    emit bus->prompt(QStringLiteral("Web par search karke batao: ") + query);
}

void WebSearchPage::_build() {
    const QString text = zuvo::strip(site->text());
    if (text.isEmpty()) return;
    emit bus->prompt(QStringLiteral("Ek website banao: ") + text);
}

}  // namespace lumbrel
#include "lumbrel/moc_web_search_page.cpp"
