#include "rimshine/edge_glow.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "rimshine/overlay.h"
#include "zuvo/clock.h"

namespace rimshine {

const std::vector<std::pair<QString, Palette>> PALETTES = {
    {QStringLiteral("listening"),
     {QStringLiteral("Listening"),
      {QStringLiteral("#8B5CF6"), QStringLiteral("#6366F1"), QStringLiteral("#27B5E6"), QStringLiteral("#B65CFF")},
      0.8}},
    {QStringLiteral("thinking"),
     {QStringLiteral("Thinking"),
      {QStringLiteral("#F5A524"), QStringLiteral("#FF4DA6"), QStringLiteral("#8B5CF6"), QStringLiteral("#FFD166")},
      0.9}},
    {QStringLiteral("speaking"),
     {QStringLiteral("Speaking"),
      {QStringLiteral("#FF6FAE"), QStringLiteral("#FF2E43"), QStringLiteral("#FF9A3C"), QStringLiteral("#FF4DA6")},
      0.95}},
    {QStringLiteral("screenshare"),
     {QStringLiteral("Screen sharing"),
      {QStringLiteral("#00DDFF"), QStringLiteral("#2BD66B"), QStringLiteral("#2A8BE8"), QStringLiteral("#7CF2D0")},
      0.85}},
    {QStringLiteral("screenread"),
     {QStringLiteral("Reading screen"),
      {QStringLiteral("#2BD66B"), QStringLiteral("#B6F24A"), QStringLiteral("#27B5E6"), QStringLiteral("#2BD66B")},
      0.85}},
    {QStringLiteral("camera"),
     {QStringLiteral("Camera on"),
      {QStringLiteral("#FF2E43"), QStringLiteral("#FF7A45"), QStringLiteral("#FF4DA6"), QStringLiteral("#FF2E43")},
      0.8}},
    {QStringLiteral("error"),
     {QStringLiteral("Error"),
      {QStringLiteral("#FF3B4E"), QStringLiteral("#B3122A"), QStringLiteral("#FF7A85"), QStringLiteral("#FF3B4E")},
      0.9}},
};

const QStringList BADGE_MODES = {QStringLiteral("screenshare"), QStringLiteral("screenread"), QStringLiteral("camera")};

const Palette* palette(const QString& mode) {
    for (const auto& [name, p] : PALETTES)
        if (name == mode) return &p;
    return nullptr;
}

namespace {

// Python's floor division for the badge's centring (a badge wider than the screen).
int floor_div(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

std::array<QRect, 4> strip_rects(const QRect& g, int d) {
    const int side_h = std::max(1, g.height() - 2 * d);
    return {QRect(g.x(), g.y(), g.width(), d), QRect(g.x(), g.y() + g.height() - d, g.width(), d),
            QRect(g.x(), g.y() + d, d, side_h), QRect(g.x() + g.width() - d, g.y() + d, d, side_h)};
}

// ---- strip and badge windows ----

Strip::Strip(EdgeGlowController* glow, const QString& side)
    : QWidget(nullptr, OVERLAY_FLAGS), _glow(glow), _side(side) {
    _setup_overlay(this);
}

void Strip::paintEvent(QPaintEvent*) { _glow->_paint_strip(this, _side); }

void Strip::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (_excluded) return;
    _exclude_from_capture(this);
    _excluded = true;
}

Badge::Badge(EdgeGlowController* glow) : QWidget(nullptr, OVERLAY_FLAGS), _glow(glow) { _setup_overlay(this); }

void Badge::set_content(const QString& text, const QColor& dot, double opacity) {
    const bool changed = text != _text;
    _text = text;
    _dot = dot;
    _opacity = opacity;
    if (changed) resize(fontMetrics().horizontalAdvance(text) + 56, 32);
    update();
}

void Badge::paintEvent(QPaintEvent*) {
    if (_text.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setOpacity(_opacity);
    const QRect body = rect().adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 8, 14, 215));
    p.drawRoundedRect(body, 15, 15);
    QPen rim(QColor(_dot.red(), _dot.green(), _dot.blue(), 150));
    rim.setWidthF(1.2);
    p.setPen(rim);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(_dot);
    p.drawEllipse(QRect(14, 11, 10, 10));
    QFont f(QStringLiteral("Poppins"));
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(QColor(QStringLiteral("#F4F3F6")));
    p.drawText(QRect(32, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
}

void Badge::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (_excluded) return;
    _exclude_from_capture(this);
    _excluded = true;
}

// ---- controller ----

EdgeGlowController::EdgeGlowController() : QObject(nullptr) {
    const Palette& listening = *palette(QStringLiteral("listening"));
    for (size_t i = 0; i < 4; ++i) _cols[i] = QColor(listening.colors[i]);
    _last = zuvo::clock().monotonic();
    for (const char* side : {"top", "bottom", "left", "right"}) {
        const QString s = QLatin1String(side);
        _strips.emplace_back(s, std::make_unique<Strip>(this, s));
    }
    _badge = std::make_unique<Badge>(this);
    timer_ = new QTimer(this);
    timer_->setInterval(33);
    connect(timer_, &QTimer::timeout, this, &EdgeGlowController::_tick);
}

EdgeGlowController::~EdgeGlowController() {
    timer_->stop();
    _badge.reset();
    _strips.clear();
}

Strip* EdgeGlowController::strip(const QString& side) const {
    for (const auto& [name, s] : _strips)
        if (name == side) return s.get();
    return nullptr;
}

void EdgeGlowController::set_enabled(bool on) {
    _enabled = on;
    _wake();
}

void EdgeGlowController::set_mode(const QString& mode) {
    const QString m = palette(mode) ? mode : QString();
    if (m == _mode) return;
    _mode = m;
    _wake();
}

void EdgeGlowController::_wake() {
    if (!_on() && !(_presence > 0.0)) return;
    if (timer_->isActive()) return;
    _last = zuvo::clock().monotonic();
    timer_->start();
}

void EdgeGlowController::_layout() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    _geom = screen->geometry();
    const std::array<QRect, 4> r = strip_rects(_geom, DEPTH);
    for (size_t i = 0; i < 4; ++i) _strips[i].second->setGeometry(r[i]);
}

void EdgeGlowController::_show_all() {
    _layout();
    for (auto& s : _strips) s.second->show();
    _visible = true;
}

void EdgeGlowController::_hide_all() {
    for (auto& s : _strips) s.second->hide();
    _badge->hide();
    _visible = false;
    // Hidden while off means gone for good: a fade still running would bring the strips back
    // on its next tick.
    if (!_on()) {
        _presence = 0.0;
        timer_->stop();
    }
}

void EdgeGlowController::_tick() {
    const double now = zuvo::clock().monotonic();
    const double dt = std::min(0.1, std::max(0.001, now - _last));
    _last = now;
    const bool on = _on();
    const double step = dt / FADE_SEC;
    _presence = on ? std::min(1.0, _presence + step) : std::max(0.0, _presence - step);
    if (on) {
        const Palette& p = *palette(_mode);
        const double k = std::min(1.0, dt * 6.0);
        for (size_t i = 0; i < 4; ++i) _cols[i] = _lerp_color(_cols[i], QColor(p.colors[i]), k);
        _inten = _inten + (p.intensity - _inten) * k;
    }
    _phase = std::fmod(_phase + SPEED * dt, 360.0);
    if (_phase < 0) _phase += 360.0;
    if (_presence <= 0.0 && !on) {
        if (_visible) _hide_all();
        timer_->stop();
        return;
    }
    if (!_visible) _show_all();
    for (auto& s : _strips) s.second->update();
    _update_badge();
}

void EdgeGlowController::_update_badge() {
    if (BADGE_MODES.contains(_mode) && _presence > 0.02) {
        _badge->set_content(palette(_mode)->label, _cols[0], _presence);
        const QRect& g = _geom;
        _badge->move(g.x() + floor_div(g.width() - _badge->width(), 2), g.y() + DEPTH + 8);
        if (!_badge->isVisible()) _badge->show();
    } else if (_badge->isVisible()) {
        _badge->hide();
    }
}

}  // namespace rimshine
#include "rimshine/moc_edge_glow.cpp"
