#include "calvast/wrap_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace calvast {

namespace {

constexpr int TEXT_FLAGS = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

}  // namespace

WrapButton::WrapButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int WrapButton::side_padding() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.state &= ~(QStyle::State_Sunken | QStyle::State_HasFocus);
    opt.rect = QRect(0, 0, 400, 200);
    const QRect inner = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    return opt.rect.width() - inner.width();
}

int WrapButton::text_height(int w) const {
    return fontMetrics().boundingRect(QRect(0, 0, std::max(w, 1), 1 << 20), TEXT_FLAGS, text()).height();
}

bool WrapButton::hasHeightForWidth() const { return true; }

int WrapButton::heightForWidth(int w) const {
    // The button's own one-line height, and the lines the text takes beyond the first.
    const int one = QPushButton::sizeHint().height();
    return one + std::max(0, text_height(w - side_padding()) - text_height(1 << 20));
}

QSize WrapButton::minimumSizeHint() const {
    // Narrow enough for a word or two a line.
    return {side_padding() + fontMetrics().averageCharWidth() * 12, QPushButton::sizeHint().height()};
}

void WrapButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString label = opt.text;
    opt.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
    const QRect inner = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    style()->drawItemText(&p, inner, TEXT_FLAGS, opt.palette, isEnabled(), label, QPalette::ButtonText);
}

}  // namespace calvast
