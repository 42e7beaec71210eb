#include "skelda/wrap_check.h"

#include <QLayout>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace skelda {

namespace {
constexpr int WRAP = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
}

WrapCheckBox::WrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // A fixed height would hold it to one line; it takes the height its width needs, like a
    // word-wrapped label.
    QSizePolicy sp = sizePolicy();
    sp.setVerticalPolicy(QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int WrapCheckBox::text_x() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.rect = QRect(0, 0, 1 << 12, single_height());
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this).left();
}

int WrapCheckBox::single_height() const { return QCheckBox::sizeHint().height(); }

QRect WrapCheckBox::wrapped(int text_width) const {
    return fontMetrics().boundingRect(QRect(0, 0, std::max(1, text_width), 1 << 20), WRAP, text());
}

QSize WrapCheckBox::sizeHint() const {
    // As wide as the text on one line; layouts that have less give it more lines.
    const QSize one = QCheckBox::sizeHint();
    return QSize(std::max(one.width(), text_x() + fontMetrics().horizontalAdvance(text()) + 1), one.height());
}

QSize WrapCheckBox::minimumSizeHint() const {
    int widest = 0;
    for (const QString& w : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fontMetrics().horizontalAdvance(w));
    return QSize(text_x() + widest + 1, single_height());
}

int WrapCheckBox::heightForWidth(int width) const {
    const int lines = wrapped(width - text_x()).height();
    return single_height() + std::max(0, lines - fontMetrics().height());
}

QRect WrapCheckBox::text_rect() const {
    const int x = text_x();
    const int top = std::max(0, (single_height() - fontMetrics().height()) / 2);
    return QRect(x, top, std::max(1, width() - x), std::max(1, height() - top));
}

QRect WrapCheckBox::text_bounds() const { return fontMetrics().boundingRect(text_rect(), WRAP, text()); }

void WrapCheckBox::resizeEvent(QResizeEvent* e) {
    QCheckBox::resizeEvent(e);
    // The layout gave a width: hold the height that width needs, so no line is cut off.
    const int need = heightForWidth(width());
    if (need == minimumHeight()) return;
    setMinimumHeight(need);
    // A window of fixed width (a dialog) grows to hold the extra lines.
    QWidget* win = window();
    if (win != this && win->layout() && win->minimumWidth() == win->maximumWidth()) {
        win->layout()->activate();
        const int h = win->layout()->totalHeightForWidth(win->width());
        if (h > win->height()) win->resize(win->width(), h);
    }
}

void WrapCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The style draws the indicator in a one-line box at the top; the text goes beside it, wrapped.
    opt.text.clear();
    opt.rect = QRect(0, 0, width(), single_height());
    p.drawControl(QStyle::CE_CheckBox, opt);
    style()->drawItemText(&p, text_rect(), WRAP, palette(), isEnabled(), text(), foregroundRole());
}

bool WrapCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace skelda
#include "skelda/moc_wrap_check.cpp"
