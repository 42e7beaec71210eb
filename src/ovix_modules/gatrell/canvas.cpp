// Particle background and the glowing input field.
#include <QColor>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTimer>
#include <cmath>

#include "gatrell/gatrell.h"

namespace gatrell {

namespace {

constexpr int COUNT = 55;
constexpr int TICK_MS = 33;

double uniform(double lo, double hi) { return lo + (hi - lo) * QRandomGenerator::global()->generateDouble(); }

double wrap(double v) {
    double m = std::fmod(v, 1.0);
    if (m < 0) m += 1.0;
    if (m >= 1.0) m = 0.0;
    return m;
}

QColor with_alpha(const char* hex, int alpha) {
    QColor c{QLatin1String(hex)};
    c.setAlpha(alpha);
    return c;
}

}  // namespace

ParticleCanvas::ParticleCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _pts.reserve(COUNT);
    for (int i = 0; i < COUNT; ++i)
        _pts.push_back(Particle{uniform(0, 1), uniform(0, 1), uniform(-0.0003, 0.0003), uniform(-0.0002, 0.0002),
                                uniform(1, 2.5), uniform(0.1, 0.5)});
    for (Particle& p : _pts) {  // a draw of exactly 1 lies on the opposite edge
        p.x = wrap(p.x);
        p.y = wrap(p.y);
    }
    _t = 0.0;
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &ParticleCanvas::_tick);
    timer_->setInterval(TICK_MS);
}

// The animation runs only while the canvas can be seen.
void ParticleCanvas::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    timer_->start();
}

void ParticleCanvas::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    timer_->stop();
}

void ParticleCanvas::_tick() {
    _t += 0.01;
    for (Particle& p : _pts) {
        p.x = wrap(p.x + p.vx);
        p.y = wrap(p.y + p.vy);
    }
    update();
}

void ParticleCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width(), h = height();
    p.fillRect(0, 0, w, h, QColor(QLatin1String(BG)));

    p.setPen(QPen(QColor(0, 212, 255, 12), 0.5));
    for (int x = 0; x < w; x += 44) p.drawLine(QPointF(x, 0), QPointF(x, h));
    for (int y = 0; y < h; y += 44) p.drawLine(QPointF(0, y), QPointF(w, y));

    QRadialGradient rose(QPointF(0.15 * w, 0.3 * h), 220);
    rose.setColorAt(0, QColor(232, 64, 106, 35));
    rose.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(rose);
    p.setPen(Qt::NoPen);
    p.drawEllipse(int(0.15 * w - 220), int(0.3 * h - 220), 440, 440);

    QRadialGradient cyan(QPointF(0.85 * w, 0.7 * h), 180);
    cyan.setColorAt(0, QColor(0, 212, 255, 25));
    cyan.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(cyan);
    p.setPen(Qt::NoPen);
    p.drawEllipse(int(0.85 * w - 180), int(0.7 * h - 180), 360, 360);

    std::vector<QPoint> at;
    at.reserve(_pts.size());
    for (const Particle& q : _pts) at.emplace_back(int(q.x * w), int(q.y * h));

    for (size_t i = 0; i < at.size(); ++i) {
        for (size_t j = i + 1; j < at.size(); ++j) {
            const double dx = at[j].x() - at[i].x(), dy = at[j].y() - at[i].y();
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < 110) {
                p.setPen(QPen(QColor(0, 212, 255, int(40 * (1 - d / 110))), 0.5));
                p.drawLine(at[i], at[j]);
            }
        }
    }

    for (size_t i = 0; i < _pts.size(); ++i) {
        const Particle& q = _pts[i];
        const int alpha = int(q.a * 200 * (0.7 + 0.3 * std::sin(2 * _t + double(i))));
        p.setPen(Qt::NoPen);
        p.setBrush(with_alpha(i % 3 == 0 ? ACCENT : CYAN, alpha));
        p.drawEllipse(int(at[i].x() - q.r), int(at[i].y() - q.r), int(2 * q.r), int(2 * q.r));
    }
    p.end();
}

GlowInput::GlowInput(const QString& placeholder, bool echo, QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(placeholder);
    if (echo) setEchoMode(QLineEdit::Password);
    _update_style(false);
}

void GlowInput::_update_style(bool focused) {
    const QString border = focused ? QLatin1String(ACCENT) : QStringLiteral("rgba(0,212,255,0.2)");
    setStyleSheet(QStringLiteral("QLineEdit{background:rgba(8,13,24,0.8);border:1.5px solid %1;border-radius:10px;"
                                 "padding:12px 16px;color:%2;font-size:14px;font-family:'Segoe UI';}"
                                 "QLineEdit:focus{border:1.5px solid %3;background:rgba(13,21,37,0.9);}")
                      .arg(border, QLatin1String(TEXT), QLatin1String(ACCENT)));
}

void GlowInput::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    _update_style(true);
}

void GlowInput::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    _update_style(false);
}

}  // namespace gatrell
