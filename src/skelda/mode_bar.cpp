#include "skelda/mode_bar.h"

#include <QGridLayout>

#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"

namespace skelda {

const std::vector<ModeBar::Mode> ModeBar::MODES = {
    {QStringLiteral("wake"), QStringLiteral("dot"), QStringLiteral("Wake Word")},
    {QStringLiteral("tap"), QStringLiteral("mic"), QStringLiteral("Tap to Talk")},
    {QStringLiteral("continuous"), QStringLiteral("infinity"), QStringLiteral("Continuous")},
    {QStringLiteral("stop"), QStringLiteral("stopcircle"), QStringLiteral("Stop Listening")},
};

ModeBar::ModeBar(int columns, int h, bool shadow, int fs, int hgap, int vgap, QWidget* parent)
    : QWidget(parent), _fs(fs) {
    if (columns < 1) columns = 1;
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(hgap);
    grid->setVerticalSpacing(vgap);
    for (int i = 0; i < int(MODES.size()); ++i) {
        const Mode& m = MODES[size_t(i)];
        auto* b = new QPushButton(QStringLiteral(" ") + m.label, this);  // styled once, where shown
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(h);
        b->setIconSize(QSize(16, 16));
        const QString key = m.key;
        connect(b, &QPushButton::clicked, this, [this, key](bool) { emit sig_mode(key); });
        if (shadow) lift(b, 10, 3, 150);
        grid->addWidget(b, i / columns, i % columns);
        _btns.push_back({m.key, m.icon, b});
    }
    set_mode(QStringLiteral("continuous"));
}

QString ModeBar::icon_colour(const QString& icon, bool chosen) {
    if (!chosen && (icon == QLatin1String("dot") || icon == QLatin1String("stopcircle"))) return T.red;
    return chosen ? QStringLiteral("#FFFFFF") : QStringLiteral("#C9C6CF");
}

void ModeBar::set_mode(const QString& mode) {
    for (const Btn& b : _btns) {
        const bool on = b.key == mode;
        const QString css = css3d(QStringLiteral("QPushButton"), on ? QStringLiteral("active") : QStringLiteral("ghost"), 12,
                                  F(500, _fs), QStringLiteral("#FFFFFF"), QStringLiteral("padding:0 12px;text-align:left;"));
        // The look of this choice is already set (style sheet and icon go together): setting it
        // again would parse the style and lay the bar out anew.
        if (b.button->styleSheet() == css) continue;
        b.button->setIcon(svg_icon(b._icon, icon_colour(b._icon, on), 16, 1.6));
        b.button->setStyleSheet(css);
    }
}

}  // namespace skelda
#include "skelda/moc_mode_bar.cpp"
