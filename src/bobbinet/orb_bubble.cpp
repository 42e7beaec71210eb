#include "bobbinet/orb_bubble.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "bobbinet/kit.h"
#include "rimshine/overlay.h"

namespace bobbinet {

OrbBubble::OrbBubble() : QWidget(nullptr, rimshine::OVERLAY_FLAGS) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::NoFocus);
    _lbl = new QLabel(QString());
    _lbl->setWordWrap(true);
    _lbl->setMaximumWidth(320);
    _lbl->setStyleSheet(QStringLiteral("color:#F4F3F6;") + kit().F(500, 13) + QStringLiteral("background:transparent;"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 12, 16, 12);
    lay->addWidget(_lbl);
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &QWidget::hide);
}

void OrbBubble::show_text(const QString& text, const QString& kind, int ms) {
    _kind = kind;
    _lbl->setText(text);
    adjustSize();
    update();
    _timer->start(ms);
}

void OrbBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor outline = _kind == QLatin1String("warn") ? QColor(245, 165, 36, 230) : QColor(255, 46, 67, 190);
    QPen pen(outline);
    pen.setWidthF(1.6);
    p.setPen(pen);
    p.setBrush(QColor(14, 12, 17, 238));
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 16, 16);
}

void OrbBubble::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (_excluded) return;
    rimshine::_exclude_from_capture(this);
    _excluded = true;
}

}  // namespace bobbinet
#include "bobbinet/moc_orb_bubble.cpp"
