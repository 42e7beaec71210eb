// The animated scan overlay over the camera picture.
#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <cmath>

#include "vizmorn/face.h"

namespace vizmorn {

namespace {
struct ModeColours {
    QColor line, fill;
};
ModeColours colours(const QString& mode) {
    if (mode == QLatin1String("success")) return {QColor(0, 255, 100, 255), QColor(0, 255, 100, 22)};
    if (mode == QLatin1String("fail")) return {QColor(255, 60, 60, 255), QColor(255, 60, 60, 22)};
    if (mode == QLatin1String("warn")) return {QColor(255, 200, 0, 255), QColor(255, 200, 0, 18)};
    return {QColor(0, 212, 255, 255), QColor(0, 212, 255, 16)};
}
}  // namespace

ScanOverlay::ScanOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, [this] { _tick(); });
    tick->start(16);
    auto* dtick = new QTimer(this);
    connect(dtick, &QTimer::timeout, this, [this] { dots_ = (dots_ + 1) % 4; });
    dtick->start(500);
}

void ScanOverlay::_tick() {
    phase_ = std::fmod(phase_ + 0.012, 1.0);
    scan_y_ = std::fmod(scan_y_ + 0.007, 1.0);
    radar_ = std::fmod(radar_ + 2.8, 360.0);
    update();
}

void ScanOverlay::set_status(const QString& txt, int conf, const QString& mode) {
    status_ = txt;
    conf_ = std::max(0, std::min(100, conf));
    mode_ = mode;
    update();
}

ScanOverlay::Geometry ScanOverlay::frame_geometry(int w, int h) {
    const int cx = w / 2, cy = h / 2;
    const int fw = std::min(w - 60, 290), fh = std::min(h - 110, 330);
    return {cx - fw / 2, cy - fh / 2, fw, fh};
}

void ScanOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width(), h = height(), cx = w / 2, cy = h / 2;
    const Geometry g = frame_geometry(w, h);
    const int fx = g.fx, fy = g.fy, fw = g.fw, fh = g.fh;
    const ModeColours mc = colours(mode_);
    const int r = mc.line.red(), gr = mc.line.green(), b = mc.line.blue();

    p.fillRect(0, 0, w, h, QColor(0, 4, 12, 155));
    p.setPen(QPen(QColor(0, 212, 255, 10), 1));
    for (int x = 0; x < w; x += 48) p.drawLine(x, 0, x, h);
    for (int y = 0; y < h; y += 48) p.drawLine(0, y, w, y);
    p.fillRect(fx, fy, fw, fh, mc.fill);

    const int sy = fy + int(scan_y_ * fh);
    QLinearGradient band(fx, sy - 10, fx, sy + 10);
    band.setColorAt(0, QColor(r, gr, b, 0));
    band.setColorAt(0.5, QColor(r, gr, b, 130));
    band.setColorAt(1, QColor(r, gr, b, 0));
    p.fillRect(fx, sy - 10, fw, 20, band);

    QPen bracket(mc.line, 2);
    bracket.setCapStyle(Qt::RoundCap);
    p.setPen(bracket);
    const int L = 30;
    const QPoint corners[4] = {{fx, fy}, {fx + fw, fy}, {fx, fy + fh}, {fx + fw, fy + fh}};
    const int dx[4] = {1, -1, 1, -1}, dy[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        p.drawLine(corners[i].x(), corners[i].y(), corners[i].x() + dx[i] * L, corners[i].y());
        p.drawLine(corners[i].x(), corners[i].y(), corners[i].x(), corners[i].y() + dy[i] * L);
    }
    const int pulse = int(3 + 2 * std::sin(2 * M_PI * phase_));
    p.setPen(Qt::NoPen);
    p.setBrush(mc.line);
    for (const QPoint& c : corners) p.drawEllipse(c.x() - pulse, c.y() - pulse, 2 * pulse, 2 * pulse);

    if (mode_ == QLatin1String("scan")) {
        QRadialGradient rg(cx, cy, std::min(fw, fh) / 2);
        rg.setColorAt(0, QColor(0, 212, 255, 45));
        rg.setColorAt(1, QColor(0, 212, 255, 0));
        p.setBrush(rg);
        p.drawPie(fx, fy, fw, fh, int(radar_) * 16, -960);
    }

    if (conf_ > 0) {
        const int by = fy + fh + 14;
        p.setBrush(QColor(8, 8, 18, 130));
        p.setPen(QPen(QColor(r, gr, b, 70), 1));
        p.drawRoundedRect(fx, by, fw, 7, 3, 3);
        const int bw = int(fw * conf_ / 100.0);
        if (bw > 0) {
            QLinearGradient fill(fx, 0, fx + bw, 0);
            fill.setColorAt(0, QColor(0, 140, 255, 220));
            fill.setColorAt(1, mc.line);
            p.setBrush(fill);
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(fx, by, bw, 7, 3, 3);
        }
        p.setFont(QFont(QStringLiteral("Courier New"), 8));
        p.setPen(QColor(r, gr, b, 150));
        p.drawText(fx, by + 20, QStringLiteral("MATCH  %1%").arg(conf_));
    }

    QFont cap(QStringLiteral("Courier New"), 10);
    cap.setBold(true);
    p.setFont(cap);
    p.setPen(mc.line);
    const QString caption = mode_ == QLatin1String("scan") ? status_ + QString(dots_, QLatin1Char('.')) : status_;
    p.drawText(QRect(fx, fy + fh + 36, fw, 26), Qt::AlignCenter, caption);

    QFont head(QStringLiteral("Courier New"), 9);
    head.setBold(true);
    p.setFont(head);
    p.setPen(QColor(0, 212, 255, 165));
    p.drawText(14, 26, QStringLiteral("\u25C8  KESMAR  BIOMETRIC  SECURITY  v8.0"));

    p.setFont(QFont(QStringLiteral("Courier New"), 8));
    p.setPen(QColor(0, 212, 255, 75));
    p.drawText(QRect(0, h - 20, w - 12, 16), Qt::AlignRight | Qt::AlignVCenter,
               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss")));
    p.end();
}

}  // namespace vizmorn
