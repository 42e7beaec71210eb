// The mini bar's parts: pill frame, icon buttons, dividers, microphone orb and waveform.
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "slimrail/mini_bar.h"

namespace slimrail {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// ---- pill frame ----

PillFrame::PillFrame() : QFrame(nullptr) {}

void PillFrame::paintEvent(QPaintEvent*) {
    const double w = width(), h = height();
    const double r = h / 2.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, w, h), r, r);
    QLinearGradient body(0, 0, 0, h);
    body.setColorAt(0, QColor(14, 20, 42, 252));
    body.setColorAt(1, QColor(6, 10, 22, 252));
    p.fillPath(path, body);
    QPen rim(QColor(0, 212, 255, 44));
    rim.setWidthF(1.0);
    p.setPen(rim);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QLinearGradient top(0.15 * w, 0, 0.85 * w, 0);
    top.setColorAt(0, QColor(0, 212, 255, 0));
    top.setColorAt(0.5, QColor(0, 212, 255, 85));
    top.setColorAt(1, QColor(0, 212, 255, 0));
    QPen line(QBrush(top), 1.0);
    p.setPen(line);
    p.drawLine(QPointF(std::floor(0.15 * w), 0), QPointF(std::floor(0.85 * w), 0));
}

QPushButton* _icon_btn(const QString& symbol, const QString& tooltip) {
    auto* b = new QPushButton(symbol);
    b->setFixedSize(42, 42);
    b->setCursor(Qt::PointingHandCursor);
    if (!tooltip.isEmpty()) b->setToolTip(tooltip);
    b->setStyleSheet(QStringLiteral(
        "QPushButton{background: rgba(0,212,255,10);border: 1px solid rgba(0,212,255,28);border-radius: 21px;"
        "color: rgba(0,212,255,155);font-size: 15px;font-family: 'Segoe UI Emoji';}"
        "QPushButton:hover{background: rgba(0,212,255,38);border-color: rgba(0,212,255,110);"
        "color: rgba(0,212,255,230);}"
        "QPushButton:pressed{background: rgba(0,212,255,65);}"));
    return b;
}

QFrame* _divider() {
    auto* f = new QFrame;
    f->setFixedSize(1, 32);
    f->setStyleSheet(QStringLiteral(
        "QFrame{background: qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 transparent,stop:0.25 rgba(0,212,255,40),"
        "stop:0.75 rgba(0,212,255,40),stop:1 transparent);border: none;}"));
    return f;
}

// ---- microphone orb ----

std::array<MicRing, 2> mic_rings(double phase) {
    const double cx = 26, cy = 26, r = MicOrb::R;
    std::array<MicRing, 2> out{};
    const double offsets[2] = {0.0, 0.5};
    for (int i = 0; i < 2; ++i) {
        const double t = std::fmod(phase + offsets[i], 1.0);
        const double rr = r + 4 + 12 * t;
        const int alpha = int(170 * std::max(0.0, 1.0 - t));
        out[size_t(i)] = {rr, alpha, QRect(int(cx - rr), int(cy - rr), int(2 * rr), int(2 * rr))};
    }
    return out;
}

int mic_dot_alpha(double phase) { return int(180 + 75 * std::sin(2 * kPi * phase)); }

MicOrb::MicOrb(QWidget* parent) : QWidget(parent) {
    setFixedSize(52, 52);
    setCursor(Qt::PointingHandCursor);
    timer_ = new QTimer(this);
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, &MicOrb::_tick);
}

void MicOrb::set_mic(bool on) {
    _mic_on = on;
    update();
}

void MicOrb::_tick() {
    _phase = std::fmod(_phase + 0.022, 1.0);
    // Only the rings and the dot move, and only while on.
    if (_mic_on) update();
}

// The animation runs while the orb can be seen.
void MicOrb::showEvent(QShowEvent*) { timer_->start(); }
void MicOrb::hideEvent(QHideEvent*) { timer_->stop(); }

void MicOrb::enterEvent(QEvent*) {
    _hovered = true;
    update();
}

void MicOrb::leaveEvent(QEvent*) {
    _hovered = false;
    update();
}

void MicOrb::mousePressEvent(QMouseEvent* e) {
    // Every press stays here, so the bar's drag never starts on the orb.
    if (e->button() == Qt::LeftButton) emit clicked();
}

void MicOrb::paintEvent(QPaintEvent*) {
    const int cx = 26, cy = 26, r = R;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (_mic_on) {
        for (const MicRing& ring : mic_rings(_phase)) {
            QPen pen(QColor(232, 64, 106, ring.alpha));
            pen.setWidthF(1.2);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(ring.rect);
        }
    }
    const QRect disc(cx - r, cy - r, 2 * r, 2 * r);
    QRadialGradient g(QPointF(cx, cy - 6), 1.2 * r);
    if (_mic_on) {
        g.setColorAt(0.0, QColor(255, 96, 122));
        g.setColorAt(0.55, QColor(232, 64, 106));
        g.setColorAt(1.0, QColor(110, 18, 46));
    } else {
        g.setColorAt(0.0, QColor(50, 58, 88));
        g.setColorAt(1.0, QColor(20, 24, 46));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(disc);
    if (_mic_on) {
        QRadialGradient gloss(QPointF(cx - 7, cy - 10), 0.55 * r);
        gloss.setColorAt(0.0, QColor(255, 255, 255, 50));
        gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setBrush(gloss);
        p.drawEllipse(disc);
    }
    if (_hovered) {
        p.setBrush(QColor(255, 255, 255, 18));
        p.drawEllipse(disc);
    }
    QFont f(QStringLiteral("Segoe UI Emoji"));
    f.setPointSize(14);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 225));
    p.drawText(disc, Qt::AlignCenter, _mic_on ? QStringLiteral("🎤") : QStringLiteral("🔇"));
    const int d = 4;
    const int dx = cx + r - d - 2, dy = cy + r - d - 2;
    if (_mic_on) {
        QPen pen(QColor(6, 10, 22));
        pen.setWidth(1);
        p.setPen(pen);
        p.setBrush(QColor(0, 212, 255, mic_dot_alpha(_phase)));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 68, 98));
    }
    p.drawEllipse(QRect(dx - d, dy - d, 2 * d, 2 * d));
}

// ---- waveform ----

WaveformWidget::WaveformWidget(QWidget* parent, std::optional<unsigned> seed)
    : QWidget(parent), rng_(seed ? *seed : QRandomGenerator::global()->generate()) {
    roll();
    setFixedSize(BAR_N * BAR_W + (BAR_N - 1) * BAR_GAP, MAX_H + 4);
    timer_ = new QTimer(this);
    timer_->setInterval(360);
    connect(timer_, &QTimer::timeout, this, &WaveformWidget::_tick);
}

void WaveformWidget::roll() {
    std::uniform_int_distribution<int> h(4, MAX_H);
    for (int& v : _heights) v = h(rng_);
}

void WaveformWidget::set_active(bool on) {
    _active = on;
    if (!on) _heights.fill(3);
    update();
}

void WaveformWidget::_tick() {
    if (!_active) return;
    roll();
    update();
}

// The bars move while they can be seen.
void WaveformWidget::showEvent(QShowEvent*) { timer_->start(); }
void WaveformWidget::hideEvent(QHideEvent*) { timer_->stop(); }

QRect WaveformWidget::bar_rect(int i) const {
    const int h = _heights[size_t(i)];
    return QRect(i * (BAR_W + BAR_GAP), (height() - h) / 2, BAR_W, h);
}

QColor WaveformWidget::bar_color(int i) const {
    if (!_active) return QColor(74, 82, 112, 80);
    return QColor(0, 212, 255, 100 + int(155.0 * _heights[size_t(i)] / MAX_H));
}

void WaveformWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < BAR_N; ++i) {
        p.setBrush(bar_color(i));
        p.drawRoundedRect(bar_rect(i), 1.5, 1.5);
    }
}

}  // namespace slimrail
