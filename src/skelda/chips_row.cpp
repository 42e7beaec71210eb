#include "skelda/chips_row.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "skelda/style.h"
#include "skelda/theme.h"

namespace skelda {

const QStringList ChipsRow::CHIPS = {QStringLiteral("Open Chrome"), QStringLiteral("Search on Google"),
                                     QStringLiteral("Summarize this file"), QStringLiteral("Create an image"),
                                     QStringLiteral("Tell me a joke")};

ChipsRow::ChipsRow(QWidget* parent) : QWidget(parent) {
    setFixedHeight(52);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 4, 0, 4);
    lay->setSpacing(14);
    lay->addStretch();
    for (const QString& text : CHIPS) {
        auto* b = new QPushButton(text, this);  // styled once, where it is shown
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(42);
        b->setStyleSheet(css3d(QStringLiteral("QPushButton"), QStringLiteral("ghost"), 21, F(500, 13),
                               QStringLiteral("#EDEBF0"), QStringLiteral("padding:0 20px;")));
        lift(b, 10, 3, 150);
        connect(b, &QPushButton::clicked, this, [this, text](bool) { emit sig_chip(text); });
        lay->addWidget(b);
    }
    lay->addStretch();
}

}  // namespace skelda
#include "skelda/moc_chips_row.cpp"
