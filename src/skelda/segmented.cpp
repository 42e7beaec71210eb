#include "skelda/segmented.h"

#include <QHBoxLayout>

#include "skelda/style.h"
#include "skelda/theme.h"

namespace skelda {

Segmented::Segmented(const Options& options, const QString& current)
    : QWidget(nullptr) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    for (const auto& [key, label] : options) {
        // The label shows as given: "&" would otherwise become a shortcut mark.
        auto* b = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(36);
        const QString k = key;
        connect(b, &QPushButton::clicked, this, [this, k] { emit changed(k); });
        _btns.emplace_back(key, b);
        lay->addWidget(b);
    }
    lay->addStretch();
    set_current(current);
}

void Segmented::set_current(const QString& cur) {
    for (const auto& [key, b] : _btns) {
        const bool on = !cur.isNull() && key == cur;
        const QString css = css3d(QStringLiteral("QPushButton"), on ? QStringLiteral("active") : QStringLiteral("ghost"), 14,
                                  F(500, 12), QStringLiteral("#FFFFFF"), QStringLiteral("padding:0 14px;"));
        // A style sheet set again is parsed and applied again: only a change is set.
        if (b->styleSheet() != css) b->setStyleSheet(css);
        if (!b->graphicsEffect()) lift(b, 10, 3, 150);
    }
}

}  // namespace skelda
#include "skelda/moc_segmented.cpp"
