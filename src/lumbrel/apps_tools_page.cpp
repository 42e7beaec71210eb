#include "lumbrel/apps_tools_page.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "lumbrel/bus.h"
#include "lumbrel/desk_actions.h"
#include "lumbrel/kit.h"
#include "skelda/style.h"

namespace lumbrel {

using skelda::make_card;
using skelda::pill;

namespace {

// The last part of a path, either separator counting; shortcut endings dropped.
QString app_file_name(const QString& path) {
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(cut + 1);
    name.remove(QStringLiteral(".lnk"));
    if (name.endsWith(QLatin1String(".desktop"))) name.chop(8);
    return name;
}

}  // namespace

const std::vector<AppsToolsPage::AiTool>& AppsToolsPage::AI_TOOLS() {
    static const std::vector<AiTool> tools = {
        {QStringLiteral("Generate Image"), QStringLiteral("image"), QStringLiteral("Is description par ek image banao:"),
         QStringLiteral("Generate an image: {x}")},
        {QStringLiteral("Summarize Text"), QStringLiteral("file"),
         QStringLiteral("Jis text ko summarize karna hai wo paste karo:"), QStringLiteral("Summarize this text briefly:\n{x}")},
        {QStringLiteral("Translate"), QStringLiteral("translate"),
         QStringLiteral("Kya translate karna hai? (language bhi likho, jaise 'Hindi to English: ...')"),
         QStringLiteral("Translate: {x}")},
        {QStringLiteral("Write Code"), QStringLiteral("code"), QStringLiteral("Kaunsa code chahiye? (language + kya karna hai)"),
         QStringLiteral("Write code for: {x}")},
        {QStringLiteral("Create PDF"), QStringLiteral("file"), QStringLiteral("PDF mein kya likhna hai / topic?"),
         QStringLiteral("Create a PDF document about: {x}")},
        {QStringLiteral("Analyze File"), QStringLiteral("folder"), QString(),
         QStringLiteral("Analyze this file and give key insights: {x}")},
        {QStringLiteral("Plan My Day"), QStringLiteral("calendar"), QStringLiteral("Aaj ke kaam / priorities likho:"),
         QStringLiteral("Plan my day with these tasks, time-blocked: {x}")},
    };
    return tools;
}

AppsToolsPage::AppsToolsPage(Bus* bus_, QWidget* parent)
    : skelda::PageBase(QStringLiteral("Apps & Tools"), QStringLiteral("AI tools, ZUVO Coder, Hexaloom aur app launcher"),
                       QStringLiteral("grid")),
      bus(bus_) {
    if (parent) setParent(parent);
    ask_text = [this](const QString& title, const QString& label) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getMultiLineText(this, title, label, QString(), &ok);
        if (!ok) return std::nullopt;
        return text;
    };
    ask_file = [this](const QString& caption) { return QFileDialog::getOpenFileName(this, caption); };

    // AI Tools
    {
        auto [card, lay] = make_card(QStringLiteral("AI Tools"), QStringLiteral("sparkle"));
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        int i = 0;
        for (const AiTool& t : AI_TOOLS()) {
            QPushButton* b = pill(t.title, t.icon);
            connect(b, &QPushButton::clicked, this, [this, t] { guarded(bus, "AI tool", [&] { _ai(t.title, t.question, t.tpl); }); });
            grid->addWidget(b, i / 2, i % 2);
            ++i;
        }
        lay->addLayout(grid);
        body->addWidget(card);
    }
    // Builders
    {
        auto [card, lay] = make_card(QStringLiteral("Builders"), QStringLiteral("code"));
        auto* row = new QHBoxLayout;
        QPushButton* coder = pill(QStringLiteral("ZUVO Coder — AI se code/website"), QStringLiteral("code"), QStringLiteral("primary"));
        connect(coder, &QPushButton::clicked, bus, &Bus::coder);
        QPushButton* hexa = pill(QStringLiteral("Hexaloom — website + deploy"), QStringLiteral("globe"), QStringLiteral("primary"));
        connect(hexa, &QPushButton::clicked, bus, &Bus::hexaloom);
        row->addWidget(coder);
        row->addWidget(hexa);
        lay->addLayout(row);
        body->addWidget(card);
    }
    // App launcher
    {
        auto [card, lay] = make_card(QStringLiteral("App launcher"), QStringLiteral("grid"));
        search = new QLineEdit;
        search->setPlaceholderText(QStringLiteral("App ka naam likho… (Enter se kholo)"));
        search->setStyleSheet(INPUT_CSS);
        list = new QListWidget;
        list->setStyleSheet(LIST_CSS);
        list->setMinimumHeight(260);
        count = _label(QString(), QString(), 12);
        lay->addWidget(search);
        lay->addWidget(list);
        lay->addWidget(count);
        connect(search, &QLineEdit::textChanged, this, [this] { _filter(); });
        connect(search, &QLineEdit::returnPressed, this, [this] { guarded(bus, "launch", [this] { _launch_first(); }); });
        connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* it) {
            const QString path = it->data(Qt::UserRole).toString();
            guarded(bus, "launch", [&] { _launch(path); });
        });
        body->addWidget(card);
    }
    body->addStretch(1);
}

void AppsToolsPage::on_show() {
    if (!_apps.empty()) return;
    _apps = act().start_menu_apps();
    _filter();
}

void AppsToolsPage::_ai(const QString& name, const QString& ask, const QString& tpl) {
    QString input;
    if (ask.isNull()) {
        input = ask_file(name);
        if (input.isEmpty()) return;
    } else {
        const std::optional<QString> text = ask_text(name, ask);
        if (!text || text->trimmed().isEmpty()) return;
        input = *text;
    }
    QString prompt = tpl;
    prompt.replace(QStringLiteral("{x}"), input.trimmed());
    emit bus->prompt(prompt);
}

void AppsToolsPage::_filter() {
    const QString q = search->text().trimmed().toLower();
    list->clear();
    for (const auto& [name, path] : _apps) {
        if (!name.toLower().contains(q)) continue;
        auto* item = new QListWidgetItem(name);
        item->setData(Qt::UserRole, path);
        list->addItem(item);
    }
    count->setText(QString::number(list->count()) + QStringLiteral(" apps"));
}

void AppsToolsPage::_launch_first() {
    if (list->count() == 0) return;
    _launch(list->item(0)->data(Qt::UserRole).toString());
}

void AppsToolsPage::_launch(const QString& path) {
    const ActionResult res = act().open_path(path);
    emit bus->toast((res.ok ? QStringLiteral("✓ Opened: ") : QStringLiteral("✗ ")) + app_file_name(path));
}

}  // namespace lumbrel
#include "lumbrel/moc_apps_tools_page.cpp"
