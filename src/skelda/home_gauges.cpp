#include "skelda/home_gauges.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "skelda/theme.h"

namespace skelda {

namespace {

QFont number_font() {
    QFont f(QStringLiteral("Poppins"));
    f.setPointSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont caption_font() {
    QFont f(QStringLiteral("Poppins"));
    f.setPointSize(10);
    return f;
}

}  // namespace

int gauge_value(double v) {
    if (!std::isfinite(v)) throw std::invalid_argument("gauge value is not a number");
    const double t = std::trunc(v);
    return int(std::clamp(t, 0.0, 100.0));
}

// Four side by side fit the home page's narrowest column of cards.
Ring::Ring(const QString& label_, const QString& color_) : QWidget(nullptr), label(label_), color(color_) {
    setMinimumSize(76, 104);
}

void Ring::set_value(double v) {
    value = gauge_value(v);
    update();
}

int Ring::side(int w, int h) { return std::min({h - 30, w - 8, 84}); }

int Ring::span(int value) { return -int(value * 3.6 * 16); }

void Ring::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    const int s = side(w, h);
    const QRectF r(w / 2.0 - s / 2.0, 4, s, s);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QPen track(QColor(30, 27, 36), 7);
    track.setCapStyle(Qt::RoundCap);
    p.setPen(track);
    p.drawArc(r, 0, 5760);

    QPen arc(color, 7);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    p.drawArc(r, 1440, span(value));

    p.setPen(QColor(QStringLiteral("#fff")));
    p.setFont(number_font());
    p.drawText(r, Qt::AlignCenter, QString::number(value) + QLatin1Char('%'));

    p.setPen(QColor(T.muted));
    p.setFont(caption_font());
    p.drawText(QRectF(0, s + 8, w, 20), Qt::AlignCenter, label);
}

BatteryStat::BatteryStat() : QWidget(nullptr) { setMinimumSize(76, 104); }

void BatteryStat::set_value(double v) {
    value = gauge_value(v);
    update();
}

void BatteryStat::paintEvent(QPaintEvent*) {
    const double w = width();
    const double cx = w / 2.0;
    const QRectF b(cx - 30, 14, 56, 28);
    const QColor grey(230, 230, 235);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(QPen(grey, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(b, 6, 6);

    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(cx + 27, 23, 4, 10), 2, 2);

    const QRectF f(b.x() + 3, b.y() + 3, (b.width() - 6) * value / 100.0, b.height() - 6);
    p.setBrush(QColor(T.green));
    p.drawRoundedRect(f, 4, 4);

    p.setPen(QColor(QStringLiteral("#fff")));
    p.setFont(number_font());
    p.drawText(QRectF(0, 50, w, 22), Qt::AlignCenter, QString::number(value) + QLatin1Char('%'));

    p.setPen(QColor(T.muted));
    p.setFont(caption_font());
    p.drawText(QRectF(0, 72, w, 20), Qt::AlignCenter, QStringLiteral("Battery"));
}

}  // namespace skelda
#include "skelda/moc_home_gauges.cpp"
