#include "fennick/goal_orb.h"

#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <random>

namespace fennick {

namespace {

constexpr double PI = 3.14159265358979323846;

struct Activity {
    int on_enter;
    int emit_every;
    int count;
};

Activity activity(const QString& s) {
    if (s == QLatin1String("listening")) return {35, 2, 5};
    if (s == QLatin1String("speaking")) return {40, 1, 6};
    if (s == QLatin1String("thinking")) return {20, 5, 2};
    if (s == QLatin1String("idle")) return {8, 25, 1};
    if (s == QLatin1String("error")) return {12, 10, 3};
    if (s == QLatin1String("screenshare")) return {25, 3, 4};
    if (s == QLatin1String("hexaloom")) return {30, 2, 5};
    return {8, 25, 1};
}

bool swells(const QString& s) {
    return s == QLatin1String("speaking") || s == QLatin1String("listening") || s == QLatin1String("screenshare") ||
           s == QLatin1String("hexaloom");
}

double uniform(double a, double b) { return a + (b - a) * QRandomGenerator::global()->generateDouble(); }

QColor with_alpha(const QString& hex, int alpha) {
    QColor c(hex);
    c.setAlpha(std::clamp(alpha, 0, 255));
    return c;
}

QColor with_alpha_f(const QString& hex, double a) {
    QColor c(hex);
    c.setAlphaF(std::clamp(a, 0.0, 1.0));
    return c;
}

}  // namespace

GoalOrb::GoalOrb(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < 15; ++i) _new_spark();
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this] { _tick(); });
    timer->start();
}

std::pair<QStringList, QString> GoalOrb::_colors() const {
    if (state == QLatin1String("listening"))
        return {{"#00D4FF", "#0099FF", "#40E0FF", "#00BBFF"}, "#0099FF"};
    if (state == QLatin1String("speaking"))
        return {{"#FFD060", "#FF9500", "#FFA500", "#FF6600"}, "#FF9500"};
    if (state == QLatin1String("thinking"))
        return {{"#AA55FF", "#CC77FF", "#8833CC", "#BB44FF"}, "#9933CC"};
    if (state == QLatin1String("error"))
        return {{"#FF3333", "#FF6666", "#CC0000", "#FF4444"}, "#CC0000"};
    if (state == QLatin1String("screenshare"))
        return {{"#00FFCC", "#00DDBB", "#00EEDD", "#00CCAA"}, "#00DDBB"};
    if (state == QLatin1String("hexaloom"))
        return {{"#44FF88", "#00FF66", "#AAFF44", "#00DD55"}, "#22FF66"};
    return {{"#BB9900", "#DDAA00", "#997700"}, "#CC9900"};
}

void GoalOrb::set_state(const QString& s) {
    if (s == state) return;
    state = s;
    const int n = activity(s).on_enter;
    for (int i = 0; i < n; ++i) _new_spark();
}

void GoalOrb::set_energy(double e) { energy_ = std::min(e / 1400.0, 1.0); }

void GoalOrb::_new_spark() {
    if (int(sparks_.size()) >= MAX_SPARKS) return;
    double cx = width() / 2.0;
    if (cx == 0) cx = 400;
    double cy = height() / 2.0;
    if (cy == 0) cy = 300;
    const double ang = uniform(0, 2 * PI);
    const double orig = uniform(70, 140);
    const double spd = uniform(0.8, 5.0);
    const double jx = uniform(-0.8, 0.8);
    const double jy = uniform(-0.8, 0.8);
    const double vx = std::cos(ang) * spd + jx;
    const double vy = std::sin(ang) * spd + jy;
    const QStringList ring = _colors().first;
    const double life = uniform(0.55, 1.0);
    const double sz = uniform(1.5, 4.5);
    const QString col = ring.at(int(QRandomGenerator::global()->bounded(ring.size())));
    sparks_.push_back({cx + std::cos(ang) * orig, cy + std::sin(ang) * orig, vx, vy, life, sz, col});
}

void GoalOrb::_tick() {
    t_ += 0.032;
    for (int i = 0; i < 3; ++i) rphase_[size_t(i)] += 0.048 + 0.013 * i;
    sc_ += 1;
    const Activity a = activity(state);
    if (sc_ % a.emit_every == 0)
        for (int i = 0; i < a.count; ++i) _new_spark();
    if (state == QLatin1String("listening") && energy_ > 0.1) {
        const int extra = int(6 * energy_);
        for (int i = 0; i < extra; ++i) _new_spark();
    }
    for (Spark& s : sparks_) {
        s.x += s.vx;
        s.y += s.vy;
        s.vx *= 0.965;
        s.vy *= 0.965;
        s.life -= 0.014;
    }
    sparks_.erase(std::remove_if(sparks_.begin(), sparks_.end(), [](const Spark& s) { return !(s.life > 0); }),
                  sparks_.end());
    update();
}

void GoalOrb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width();
    const int H = height();
    const double cx = W / 2.0;
    const double cy = H / 2.0;
    const auto [ring_cols, core_col] = _colors();

    p.fillRect(0, 0, W, H, QColor(QStringLiteral("#040810")));

    // Same stars on every frame: a fresh generator from a fixed seed.
    std::mt19937 stars(73);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
        const int sx = std::uniform_int_distribution<int>(0, W)(stars);
        const int sy = std::uniform_int_distribution<int>(0, H)(stars);
        const int alpha = std::uniform_int_distribution<int>(15, 110)(stars);
        const int sizes[4] = {1, 1, 1, 2};
        const int size = sizes[std::uniform_int_distribution<int>(0, 3)(stars)];
        p.setBrush(QColor(255, 255, 255, alpha));
        p.drawEllipse(sx, sy, size, size);
    }

    QRadialGradient halo(cx, cy, 200);
    halo.setColorAt(0, with_alpha(core_col, 30));
    halo.setColorAt(1, with_alpha(core_col, 0));
    p.setBrush(halo);
    p.drawEllipse(int(cx - 200), int(cy - 200), 400, 400);

    for (const Spark& s : sparks_) {
        if (s.life <= 0) continue;
        const double alpha = std::min(s.life, 1.0);
        const double r4 = 4 * s.sz;
        QRadialGradient glow(s.x, s.y, r4);
        glow.setColorAt(0, with_alpha_f(s.col, alpha * 0.5));
        glow.setColorAt(1, with_alpha(s.col, 0));
        p.setBrush(glow);
        p.drawEllipse(int(s.x - r4), int(s.y - r4), int(2 * r4), int(2 * r4));
        p.setBrush(with_alpha_f(s.col, std::min(alpha * 1.3, 1.0)));
        p.drawEllipse(int(s.x - s.sz / 2), int(s.y - s.sz / 2), int(s.sz), int(s.sz));
    }

    const double radii[3] = {98, 122, 144};
    const int bright[3] = {230, 170, 110};
    const int dim[3] = {60, 40, 25};
    const bool idle = state == QLatin1String("idle");
    const std::pair<double, double> strokes[4] = {{5.0, 0.1}, {3.0, 0.22}, {1.6, 0.5}, {0.7, 1.0}};
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const double phase = rphase_[size_t(i)];
        double pulse;
        if (swells(state))
            pulse = std::sin(phase) * (13 + 10 * energy_);
        else if (state == QLatin1String("thinking"))
            pulse = 8 * std::sin(0.5 * phase);
        else
            pulse = 4 * std::sin(0.25 * phase);
        const double r = radii[i] + pulse;
        const QString& col = ring_cols.at(i % ring_cols.size());
        const int base_alpha = idle ? dim[i] : bright[i];
        for (const auto& [w_fac, a_fac] : strokes) {
            QPen pen(with_alpha(col, int(base_alpha * a_fac)));
            pen.setWidthF(w_fac * 2.2);
            p.setPen(pen);
            p.drawEllipse(int(cx - r), int(cy - r), int(2 * r), int(2 * r));
        }
    }

    const double cr = 65 + 6 * std::sin(0.9 * t_);
    QRadialGradient core(cx, cy, cr);
    core.setColorAt(0, with_alpha(core_col, 100));
    core.setColorAt(0.55, with_alpha(core_col, 35));
    core.setColorAt(1, with_alpha(core_col, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(core);
    p.drawEllipse(int(cx - cr), int(cy - cr), int(2 * cr), int(2 * cr));

    const QRect box(int(cx - 160), int(cy - 55), 320, 110);
    const std::pair<int, int> glows[3] = {{6, 8}, {4, 14}, {2, 25}};
    for (const auto& [sz_add, a] : glows) {
        QFont f(QStringLiteral("Arial Black"), 46 + sz_add);
        f.setBold(true);
        p.setFont(f);
        p.setPen(with_alpha(ring_cols.at(0), a));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("ZUVO"));
    }
    QFont f(QStringLiteral("Arial Black"), 50);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(ring_cols.at(0)));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("ZUVO"));
    p.end();
}

}  // namespace fennick
#include "fennick/moc_goal_orb.cpp"
