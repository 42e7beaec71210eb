#include "bobbinet/floating_orb.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

#include "bobbinet/kit.h"
#include "bobbinet/orb_bubble.h"
#include "bobbinet/orb_menu.h"
#include "rimshine/overlay.h"
#include "tuneset/tuneset.h"
#include "zuvo/clock.h"
#include "zuvo/kept_file.h"
#include "zuvo/text.h"

namespace bobbinet {

const std::vector<std::pair<QString, QColor>> STATE_COLORS = {
    {QStringLiteral("listening"), QColor(255, 46, 67)},   {QStringLiteral("speaking"), QColor(255, 111, 174)},
    {QStringLiteral("thinking"), QColor(245, 165, 36)},   {QStringLiteral("standby"), QColor(255, 46, 67)},
    {QStringLiteral("idle"), QColor(255, 46, 67)},        {QStringLiteral("muted"), QColor(130, 130, 140)},
    {QStringLiteral("error"), QColor(179, 18, 42)},       {QStringLiteral("alert"), QColor(245, 165, 36)},
    {QStringLiteral("screenshare"), QColor(0, 221, 255)}, {QStringLiteral("hexaloom"), QColor(245, 165, 36)},
};

const QColor* state_color(const QString& state) {
    for (const auto& [name, c] : STATE_COLORS)
        if (name == state) return &c;
    return nullptr;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

int floor_div(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// An item of a stored place made an integer as Python's int() does it: a number truncated toward
// zero, a text of decimal digits (blanks around, a sign, single underscores between digits) read
// as that number. Anything else, or a value beyond the int range, cannot be made one.
std::optional<int> place_int(const zuvo::Json& v) {
    long double n = 0;
    if (v.is_boolean()) {
        n = v.get<bool>() ? 1 : 0;
    } else if (v.is_number_integer()) {
        n = v.is_number_unsigned() ? (long double)v.get<std::uint64_t>() : (long double)v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        n = std::trunc((long double)d);
    } else if (v.is_string()) {
        const QString t = zuvo::strip(zuvo::qs(v.get<std::string>()));
        int i = 0;
        bool neg = false;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
            neg = t[i] == QLatin1Char('-');
            ++i;
        }
        if (i >= t.size()) return std::nullopt;
        bool prev_digit = false;
        for (; i < t.size(); ++i) {
            const QChar c = t[i];
            if (c == QLatin1Char('_')) {
                if (!prev_digit || i + 1 >= t.size() || t[i + 1] < QLatin1Char('0') || t[i + 1] > QLatin1Char('9'))
                    return std::nullopt;
                prev_digit = false;
                continue;
            }
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
            n = n * 10 + (c.unicode() - '0');
            if (n > (long double)INT_MAX + 1) return std::nullopt;
            prev_digit = true;
        }
        if (neg) n = -n;
    } else {
        return std::nullopt;
    }
    if (n < (long double)INT_MIN || n > (long double)INT_MAX) return std::nullopt;
    return int(n);
}

}  // namespace

OrbLook orb_look(int width, int core, const QString& st, double t, double energy, bool has_logo) {
    OrbLook k;
    const double w = width;
    k.c = w / 2.0;
    k.r = core / 2.0;
    const double r = k.r;
    k.active = st == QLatin1String("listening") || st == QLatin1String("speaking") || st == QLatin1String("thinking") ||
               st == QLatin1String("alert") || st == QLatin1String("hexaloom");
    const double f = st == QLatin1String("alert") ? 7.0 : 2.4;
    k.pulse = 0.5 + 0.5 * std::sin(t * f);
    if (st == QLatin1String("listening")) k.spin = 1.0;
    else if (st == QLatin1String("speaking")) k.spin = 1.9;
    else if (st == QLatin1String("thinking")) k.spin = 2.6;
    else if (st == QLatin1String("alert")) k.spin = 3.0;
    else k.spin = 0.4;
    k.halo_alpha = k.active ? int(70 + 70 * k.pulse) : 45;
    k.halo_peak = (r / (w / 2.0)) * 0.96;
    k.rim_width = std::max(1.2, core * 0.016);
    k.core_radius = 0.9 * r;
    k.arc_rect = QRectF(k.c - 0.78 * r, k.c - 0.78 * r, 1.56 * r, 1.56 * r);
    k.arc_width = {core * 0.065, core * 0.034};
    k.arc_alpha = k.active ? std::array<int, 2>{45, 255} : std::array<int, 2>{45 / 2, 255 / 2};
    const double starts[3] = {20, 170, 290};
    const int spans[3] = {120, 80, 40};
    const int dirs[3] = {1, -1, 1};
    for (int i = 0; i < 3; ++i) {
        k.arc_start16[size_t(i)] = int((starts[i] + t * 55 * k.spin * dirs[i]) * 16);
        k.arc_span16[size_t(i)] = spans[i] * 16;
    }
    if (k.active && st != QLatin1String("alert")) {
        k.centre = OrbLook::Centre::Bars;
        const double b = core * 0.045, g = core * 0.032;
        const double total = 7 * b + 6 * g;
        const double x0 = k.c - total / 2;
        double base = 0.3;
        if (st == QLatin1String("speaking")) base = 0.8;
        else if (st == QLatin1String("thinking")) base = 0.45;
        for (int i = 0; i < 7; ++i) {
            const double e = std::sin((i + 0.5) / 7.0 * kPi);
            double h = (0.1 + e * (base + 0.7 * energy) * (0.55 + 0.45 * std::sin(7 * t + 1.1 * i))) * r * 1.1;
            h = std::max(h, core * 0.04);
            k.bars[size_t(i)] = QRectF(x0 + i * (b + g), k.c - h / 2, b, h);
        }
        k.bar_radius = b / 2;
    } else {
        k.centre = has_logo ? OrbLook::Centre::Logo : OrbLook::Centre::Monogram;
    }
    k.logo_height = int(core * 0.46);
    k.logo_opacity = st == QLatin1String("muted") ? 0.45 : 1.0;
    k.monogram_px = int(core * 0.36);
    k.badge_radius = std::max(5.0, core * 0.075);
    k.badge_centre = QPointF(k.c + 0.7 * r, k.c - 0.7 * r);
    return k;
}

FloatingOrbWindow::FloatingOrbWindow()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("ZUVO — click: controls · double-click: kholo · drag: move"));
    _core = tuneset::clamp(tuneset::get(QStringLiteral("float_orb_size"), DEFAULT_SIZE), MIN_SIZE, MAX_SIZE);
    _cur = *state_color(QStringLiteral("standby"));
    const Kit& k = kit();
    if (k.ASSETS) {
        const QString path = *k.ASSETS + QStringLiteral("/zuvo_logo.png");
        if (QFileInfo::exists(path)) _logo = QPixmap(path);
    }
    menu_ = std::make_unique<OrbMenu>();
    connect(menu_.get(), &OrbMenu::action, this, &FloatingOrbWindow::action);
    bubble_ = std::make_unique<OrbBubble>();
    timer_ = new QTimer(this);
    timer_->setInterval(33);
    connect(timer_, &QTimer::timeout, this, &FloatingOrbWindow::_tick);
    _apply_size();
}

FloatingOrbWindow::~FloatingOrbWindow() {
    timer_->stop();
    bubble_.reset();
    menu_.reset();
}

// ---- geometry ----

// max(12, floor(core x 0.16)), in integers.
int FloatingOrbWindow::_pad() const { return std::max(12, _core * 16 / 100); }

void FloatingOrbWindow::_apply_size() {
    std::optional<QPoint> c;
    if (QWidget::isVisible()) c = geometry().center();
    const int total = _core + 2 * _pad();
    setFixedSize(total, total);
    if (c) {
        move(c->x() - floor_div(total, 2), c->y() - floor_div(total, 2));
        _clamp_to_screen();
    }
    update();
}

void FloatingOrbWindow::set_size(int px) {
    _core = tuneset::clamp(px, MIN_SIZE, MAX_SIZE);
    tuneset::set_(QStringLiteral("float_orb_size"), _core);
    _apply_size();
}

QRect FloatingOrbWindow::_screen_geo() const {
    QScreen* s = QGuiApplication::screenAt(geometry().center());
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

void FloatingOrbWindow::_clamp_to_screen() {
    const QRect g = _screen_geo();
    const int x = std::max(g.left(), std::min(this->x(), g.right() - width() + 1));
    const int y = std::max(g.top(), std::min(this->y(), g.bottom() - height() + 1));
    if (QPoint(x, y) != pos()) move(x, y);
}

void FloatingOrbWindow::_restore_position() {
    const zuvo::Json pos = tuneset::get(QStringLiteral("float_orb_pos"));
    if (pos.is_array() && pos.size() == 2) {
        // An item that cannot be made an integer counts as no stored place.
        const std::optional<int> x = place_int(pos[0]), y = place_int(pos[1]);
        if (x && y) {
            const QPoint p(*x, *y);
            for (QScreen* s : QGuiApplication::screens()) {
                if (s->availableGeometry().contains(p)) {
                    move(p);
                    _clamp_to_screen();
                    return;
                }
            }
        }
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect g = primary ? primary->availableGeometry() : QRect(0, 0, 800, 600);
    move(g.right() - width() - 28, g.bottom() - height() - 28);
}

// ---- state, alerts, animation ----

void FloatingOrbWindow::show_orb() {
    _restore_position();
    show();
    raise();
    if (!_excluded) {
        rimshine::_exclude_from_capture(this);
        _excluded = true;
    }
    timer_->start();
}

void FloatingOrbWindow::hide_orb() {
    timer_->stop();
    menu_->hide();
    bubble_->hide();
    hide();
}

void FloatingOrbWindow::set_state(const QString& s) { _state = state_color(s) ? s : QStringLiteral("standby"); }

void FloatingOrbWindow::set_energy(double e) {
    const double v = e / 90.0;
    _energy = std::isnan(v) ? 1.0 : std::max(0.0, std::min(1.0, v));
}

void FloatingOrbWindow::set_menu_state(const zuvo::Json& flags) {
    if (flags.is_object()) {
        if (flags.contains("mic")) _muted = !zuvo::truthy(flags["mic"]);
        if (flags.contains("guardian")) _guardian = zuvo::truthy(flags["guardian"]);
    }
    menu_->set_flags(flags);
    update();
}

void FloatingOrbWindow::set_menu_state_text(const QString& text, const QString& color) {
    menu_->set_state_text(text, color);
}

void FloatingOrbWindow::alert(double seconds) { _alert_until = zuvo::clock().wall() + seconds; }

void FloatingOrbWindow::say(const QString& text, const QString& kind, int ms) {
    QString t = zuvo::strip(text);
    if (t.isEmpty() || !QWidget::isVisible()) return;
    if (zuvo::len_chars(t) > 260) t = zuvo::cut_chars(t, 257) + QStringLiteral("…");
    bubble_->show_text(t, kind, ms);
    _place_bubble();
    bubble_->show();
    bubble_->raise();
    if (kind == QLatin1String("warn")) alert(ms / 1000.0);
}

void FloatingOrbWindow::_place_bubble() {
    const QRect S = _screen_geo();
    const QRect O = geometry();
    OrbBubble* B = bubble_.get();
    B->adjustSize();
    int x = O.center().x() < S.center().x() ? O.right() + 6 : O.left() - B->width() - 6;
    int y = O.center().y() - floor_div(B->height(), 2);
    x = std::max(S.left() + 6, std::min(x, S.right() - B->width() - 6));
    y = std::max(S.top() + 6, std::min(y, S.bottom() - B->height() - 6));
    B->move(x, y);
}

QString FloatingOrbWindow::_eff_state() const {
    if (zuvo::clock().wall() < _alert_until) return QStringLiteral("alert");
    if (_muted && (_state == QLatin1String("standby") || _state == QLatin1String("idle") ||
                   _state == QLatin1String("listening")))
        return QStringLiteral("muted");
    return _state;
}

void FloatingOrbWindow::_tick() {
    _t += 0.033;
    const QColor* target = state_color(_eff_state());
    if (!target) target = state_color(QStringLiteral("standby"));
    auto ease = [](int cur, int tgt) { return int(cur + (tgt - cur) * 0.18); };
    _cur = QColor(ease(_cur.red(), target->red()), ease(_cur.green(), target->green()),
                  ease(_cur.blue(), target->blue()));
    const OrbLook k = orb_look(width(), _core, _eff_state(), _t, _energy, !_logo.isNull());
    const Shown next = shown_of(k);
    if (next == shown_) return;  // the same pixels as on screen
    if (next.base != shown_.base) {
        update();
        return;
    }
    // Only the arcs and the bars inside them move.
    const double m = std::max(k.arc_width[0], k.arc_width[1]) / 2 + 2;
    update(k.arc_rect.adjusted(-m, -m, m, m).toAlignedRect());
}

// ---- painting ----

FloatingOrbWindow::BaseKey FloatingOrbWindow::base_key_of(const OrbLook& k) const {
    const int centre = k.centre == OrbLook::Centre::Bars ? 0 : k.centre == OrbLook::Centre::Logo ? 1 : 2;
    return {width(), _core, int(_cur.rgb() & 0xffffffu), k.halo_alpha, int(devicePixelRatioF() * 100), centre,
            int(std::lround(k.logo_opacity * 100))};
}

FloatingOrbWindow::Shown FloatingOrbWindow::shown_of(const OrbLook& k) const {
    Shown s;
    s.base = base_key_of(k);
    s.arc_alpha = k.arc_alpha;
    s.arcs = k.arc_start16;
    if (k.centre == OrbLook::Centre::Bars) s.bars = k.bars;
    return s;
}

void FloatingOrbWindow::paintEvent(QPaintEvent*) {
    const QString st = _eff_state();
    const OrbLook k = orb_look(width(), _core, st, _t, _energy, !_logo.isNull());
    const QColor col = _cur;
    auto with_alpha = [&col](int a) { return QColor(col.red(), col.green(), col.blue(), a); };

    const qreal dpr = devicePixelRatioF();
    const BaseKey key = base_key_of(k);
    // With nothing kept (ZUVO_NO_KEPT=1) the still parts are painted for this paint alone.
    const bool keeping = zuvo::kept::enabled();
    if (!keeping) {
        bases_.clear();
        bases_bytes_ = 0;
    }
    auto kept = bases_.find(key);
    if (kept == bases_.end()) {
        QImage made(int(width() * dpr), int(height() * dpr), QImage::Format_ARGB32_Premultiplied);
        if (bases_bytes_ + made.sizeInBytes() > BASES_MAX_BYTES) {
            bases_.clear();
            bases_bytes_ = 0;
        }
        made.setDevicePixelRatio(dpr);
        made.fill(Qt::transparent);
        QPainter b(&made);
        b.setRenderHint(QPainter::Antialiasing, true);
        b.setRenderHint(QPainter::SmoothPixmapTransform, true);
        QRadialGradient halo(QPointF(k.c, k.c), width() / 2.0);
        halo.setColorAt(0.0, with_alpha(0));
        halo.setColorAt(k.halo_peak, with_alpha(k.halo_alpha));
        halo.setColorAt(1.0, with_alpha(0));
        b.setPen(Qt::NoPen);
        b.setBrush(halo);
        b.drawEllipse(QPointF(k.c, k.c), width() / 2.0, width() / 2.0);
        QRadialGradient disc(QPointF(k.c, k.c - 0.2 * k.r), k.r);
        disc.setColorAt(0.0, QColor(58, 10, 22, 245));
        disc.setColorAt(1.0, QColor(14, 5, 9, 245));
        QPen rim(with_alpha(170));
        rim.setWidthF(k.rim_width);
        b.setPen(rim);
        b.setBrush(disc);
        b.drawEllipse(QPointF(k.c, k.c), k.core_radius, k.core_radius);
        // A still centre lies inside the arcs' inner edge, so it may go in before them.
        if (k.centre == OrbLook::Centre::Logo) {
            if (logo_scaled_h_ != k.logo_height) {
                logo_scaled_ = _logo.scaledToHeight(k.logo_height, Qt::SmoothTransformation);
                logo_scaled_h_ = k.logo_height;
            }
            b.setOpacity(k.logo_opacity);
            b.drawPixmap(QPoint(int(k.c - logo_scaled_.width() / 2.0), int(k.c - logo_scaled_.height() / 2.0)),
                         logo_scaled_);
            b.setOpacity(1.0);
        } else if (k.centre == OrbLook::Centre::Monogram) {
            b.setPen(QColor(QStringLiteral("#FFFFFF")));
            QFont f(QStringLiteral("Poppins"));
            f.setPixelSize(std::max(1, k.monogram_px));
            f.setWeight(QFont::Bold);
            b.setFont(f);
            b.drawText(rect(), Qt::AlignCenter, QStringLiteral("Z"));
        }
        b.end();
        bases_bytes_ += made.sizeInBytes();
        kept = bases_.emplace(key, std::move(made)).first;
    }
    const QImage base = keeping ? kept->second : std::move(kept->second);
    if (!keeping) {
        bases_.clear();
        bases_bytes_ = 0;
    }
    shown_ = shown_of(k);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(0, 0, base);

    for (int pass = 0; pass < 2; ++pass) {
        QPen pen(with_alpha(k.arc_alpha[size_t(pass)]));
        pen.setWidthF(k.arc_width[size_t(pass)]);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i) p.drawArc(k.arc_rect, k.arc_start16[size_t(i)], k.arc_span16[size_t(i)]);
    }

    if (k.centre == OrbLook::Centre::Bars) {
        p.setPen(Qt::NoPen);
        p.setBrush(with_alpha(240));
        for (const QRectF& bar : k.bars) p.drawRoundedRect(bar, k.bar_radius, k.bar_radius);
    }

    if (_guardian) {
        QPen pen(QColor(14, 12, 17));
        pen.setWidthF(1.5);
        p.setPen(pen);
        p.setBrush(QColor(43, 214, 107));
        p.drawEllipse(k.badge_centre, k.badge_radius, k.badge_radius);
    }
}

// ---- pointer ----

void FloatingOrbWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
    _press = Press{e->globalPos(), pos()};
    _dragging = false;
    menu_->hide();
}

void FloatingOrbWindow::mouseMoveEvent(QMouseEvent* e) {
    if (!_press || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint delta = e->globalPos() - _press->global;
    if (!_dragging && std::abs(delta.x()) + std::abs(delta.y()) > 5) {
        _dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    if (_dragging) {
        move(_press->window + delta);
        if (bubble_->isVisible()) _place_bubble();
    }
}

void FloatingOrbWindow::mouseReleaseEvent(QMouseEvent*) {
    if (!_press) return;
    const bool dragged = _dragging;
    _press.reset();
    _dragging = false;
    setCursor(Qt::OpenHandCursor);
    if (dragged) {
        _clamp_to_screen();
        tuneset::set_(QStringLiteral("float_orb_pos"), zuvo::Json::array({x(), y()}));
        if (bubble_->isVisible()) _place_bubble();
    } else {
        menu_->show_near(geometry(), _screen_geo());
    }
}

void FloatingOrbWindow::mouseDoubleClickEvent(QMouseEvent*) {
    menu_->hide();
    emit open_requested();
    emit action(QStringLiteral("open"));
}

}  // namespace bobbinet
#include "bobbinet/moc_floating_orb.cpp"
