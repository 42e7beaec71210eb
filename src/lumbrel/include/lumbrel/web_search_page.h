#pragma once
// The web search page: a search box for the chosen engine (or the assistant), quick sites,
// and a website description handed to the assistant, with the builder shortcuts.
#include <QString>
#include <vector>

#include "skelda/page_base.h"

class QLineEdit;
class QPushButton;

namespace skelda {
class Segmented;
}

namespace lumbrel {

class Bus;

class WebSearchPage : public skelda::PageBase {
    Q_OBJECT
public:
    struct Engine {
        QString key;
        QString label;
        QString url;  // "{q}" marks the encoded query
    };
    struct Site {
        QString label;
        QString icon;
        QString url;
    };
    static const std::vector<Engine> ENGINES;  // picker order
    static const std::vector<Site> SITES;      // grid order, four per row

    explicit WebSearchPage(Bus* bus, QWidget* parent = nullptr);

    void _eng(const QString& k);
    void _search();
    void _ask();
    void _build();
    void _open_site(const QString& url);

    // Form encoding of the UTF-8 bytes: letters, digits and "_.-~" kept, space as "+",
    // everything else as "%XX".
    static QString form_encode(const QString& text);
    // The engine's result address for a query (the engine must exist).
    static QString search_url(const QString& engine, const QString& query);

    Bus* bus;
    QString engine = QStringLiteral("google");
    skelda::Segmented* seg = nullptr;
    QLineEdit* q = nullptr;
    QLineEdit* site = nullptr;
    QPushButton* search_btn = nullptr;
    QPushButton* ask_btn = nullptr;
    std::vector<QPushButton*> site_btns;  // in SITES order
    QPushButton* build_btn = nullptr;
    QPushButton* hexaloom_btn = nullptr;
    QPushButton* coder_btn = nullptr;
};

}  // namespace lumbrel
