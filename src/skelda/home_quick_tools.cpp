#include "skelda/home_quick_tools.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"

namespace skelda {

const std::vector<QuickToolsCard::Tool>& QuickToolsCard::TOOLS() {
    static const std::vector<Tool> tools = {
        {QStringLiteral("open_app"), QStringLiteral("grid"), QStringLiteral("Open App"), QStringLiteral("#E8E6EC")},
        {QStringLiteral("screenshot"), QStringLiteral("screenshot"), QStringLiteral("Screenshot"), QStringLiteral("#E8E6EC")},
        {QStringLiteral("clipboard"), QStringLiteral("file"), QStringLiteral("Clipboard"), QStringLiteral("#E8E6EC")},
        {QStringLiteral("volume"), QStringLiteral("volume"), QStringLiteral("Volume"), QStringLiteral("#E8E6EC")},
        {QStringLiteral("brightness"), QStringLiteral("sun"), QStringLiteral("Brightness"), QStringLiteral("#E8E6EC")},
        {QStringLiteral("lock"), QStringLiteral("lock"), QStringLiteral("Lock PC"), QStringLiteral("#E8E6EC")},
        {QStringLiteral("shutdown"), QStringLiteral("power"), QStringLiteral("Shutdown"), T.red},
        {QStringLiteral("whatsapp"), QStringLiteral("whatsapp"), QStringLiteral("WhatsApp"), T.green},
    };
    return tools;
}

QuickToolsCard::QuickToolsCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("qt"));
    setStyleSheet(_card_style(QStringLiteral("qt")));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 14, 16, 14);
    lay->setSpacing(10);

    auto* all = home_card_head(lay, QStringLiteral("bolt"), QStringLiteral("Quick Tools"));
    connect(all, &QPushButton::clicked, this, [this](bool) { emit sig_tool(QStringLiteral("view_all")); });

    // The grid is in the card before its buttons are made there: each is styled once, at show.
    auto* grid = new QGridLayout;
    lay->addLayout(grid, 1);
    grid->setSpacing(8);
    const std::vector<Tool>& tools = TOOLS();
    for (int i = 0; i < int(tools.size()); ++i) {
        const Tool& t = tools[size_t(i)];
        auto* b = new QToolButton(this);
        b->setText(t.label);
        b->setIcon(svg_icon(t.icon, t.color, 28, 1.5));
        b->setIconSize(QSize(28, 28));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(70);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setStyleSheet(css3d(QStringLiteral("QToolButton"), QStringLiteral("ghost"), 12, F(500, 12),
                               QStringLiteral("#E8E6EC"), QStringLiteral("padding-top:6px;")));
        lift(b, 12, 4, 160);
        const QString key = t.key;
        connect(b, &QToolButton::clicked, this, [this, key](bool) { emit sig_tool(key); });
        grid->addWidget(b, i / 4, i % 4);
    }
}

}  // namespace skelda
#include "skelda/moc_home_quick_tools.cpp"
