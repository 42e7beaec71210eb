#include "skelda/page_base.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "skelda/icons.h"
#include "skelda/theme.h"

namespace skelda {

PageBase::PageBase(const QString& title, const QString& subtitle, const QString& icon) : QWidget(nullptr) {
    _girl = girl_file();
    const QPixmap& icon_pm = svg_pixmap(icon, T.red, 34, 1.6);  // an unknown name fails here

    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(300, 18, 24, 8);
    root_->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    auto* ic = new QLabel;
    ic->setPixmap(icon_pm);
    head->addWidget(ic);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* t = new QLabel(title);
    t->setTextFormat(Qt::PlainText);
    t->setStyleSheet(QStringLiteral("color:#fff;") + F(800, 30));
    auto* st = new QLabel(subtitle);
    st->setTextFormat(Qt::PlainText);
    st->setStyleSheet(QStringLiteral("color:") + T.muted + QStringLiteral(";") + F(400, 14));
    col->addWidget(t);
    col->addWidget(st);
    head->addLayout(col);
    head->addStretch();
    header_right = new QHBoxLayout;
    head->addLayout(header_right);
    root_->addLayout(head);

    scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea{background:transparent;border:none;}QScrollBar:vertical{background:transparent;width:8px;}"
        "QScrollBar::handle:vertical{background:rgba(255,255,255,0.18);border-radius:4px;min-height:30px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"));
    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral("background:transparent;"));
    body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 8, 16);
    body->setSpacing(14);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    root_->addWidget(scroll, 1);
}

int PageBase::avatar_x(int gw, int scaled_width) { return int(std::trunc(gw * 0.5 - 0.596 * scaled_width)); }

void PageBase::showEvent(QShowEvent* e) {
    on_show();
    QWidget::showEvent(e);
}

void PageBase::resizeEvent(QResizeEvent* e) {
    const double w = std::min(std::max(width() * GIRL_FRAC, double(GIRL_MIN)), double(GIRL_MAX));
    _gw = int(std::trunc(w));
    root_->setContentsMargins(_gw, 18, 24, 8);
    QWidget::resizeEvent(e);
}

void PageBase::paintEvent(QPaintEvent*) {
    const int h = height();
    const int gw = _gw;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), QColor(T.bg));

    QRadialGradient glow(QPointF(gw * 0.5, h * 0.8), gw * 1.4);
    glow.setColorAt(0, QColor(255, 30, 60, 60));
    glow.setColorAt(1, QColor(255, 30, 60, 0));
    p.fillRect(rect(), QBrush(glow));

    if (!_girl.isEmpty() && (!_gscaled || _gh != h)) {
        const QPixmap pm = scaled_picture(_girl, h);
        if (pm.isNull()) _gscaled.reset();
        else _gscaled = pm;
        _gh = h;
        ++_scale_count;
    }
    if (!_girl.isEmpty() && _gscaled) {
        p.setClipRect(QRect(0, 0, gw, h));
        p.drawPixmap(avatar_x(gw, _gscaled->width()), 0, *_gscaled);
        p.setClipping(false);
    }

    QLinearGradient fade(QPointF(gw - 110, 0), QPointF(gw + 10, 0));
    fade.setColorAt(0, QColor(7, 6, 10, 0));
    fade.setColorAt(1, QColor(T.bg));
    p.fillRect(QRectF(gw - 110, 0, 120, h), QBrush(fade));
}

}  // namespace skelda
#include "skelda/moc_page_base.cpp"
