#include "skelda/home_hero.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QPaintEvent>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "skelda/icons.h"
#include "skelda/mode_bar.h"
#include "skelda/orb.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "skelda/shown_timer.h"

namespace skelda {

const std::vector<std::pair<QString, int>> HeroPanel::CHIPS = {
    {QStringLiteral("Chat with me"), 0},      {QStringLiteral("Control your PC"), 40},
    {QStringLiteral("Automate tasks"), 74},   {QStringLiteral("Search the web"), 112},
    {QStringLiteral("Work with files"), 122}, {QStringLiteral("And much more\u2026"), 98},
};

HeroPanel::HeroPanel() : QWidget(nullptr) {
    setMinimumSize(520, 420);
    _girl = girl_pixmap();

    _text = new QWidget(this);
    _text->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* col = new QVBoxLayout(_text);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _hello = new QLabel(QStringLiteral("Hello, I\u2019m"));
    _hello->setStyleSheet(QStringLiteral("color:#fff;") + F(500, 26));
    _title = new QLabel;
    _title->setTextFormat(Qt::RichText);

    auto* sub_row = new QHBoxLayout;
    sub_row->setSpacing(8);
    _sub = new QLabel(QStringLiteral("Your Smart PC Assistant"));
    _sub->setStyleSheet(QStringLiteral("color:") + T.red + QStringLiteral(";") + F(400, 18));
    sub_row->addWidget(_sub);
    auto* pulse = new QLabel;
    pulse->setPixmap(svg_pixmap(QStringLiteral("activity"), T.red, 28, 1.6));
    sub_row->addWidget(pulse);
    sub_row->addStretch();

    col->addWidget(_hello);
    col->addWidget(_title);
    col->addLayout(sub_row);
    col->addSpacing(16);

    const QString chip_css = css3d(QStringLiteral("QPushButton"), QStringLiteral("ghost"), 21, F(500, 15),
                                   QStringLiteral("#F4F3F6"),
                                   QStringLiteral("padding:0 24px;background-color:rgba(10,8,12,0.55);"));
    for (const auto& [text, inset] : CHIPS) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(inset, 0, 0, 0);
        auto* b = new QPushButton(text);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(42);
        b->setStyleSheet(chip_css);
        const QString chip = text;
        connect(b, &QPushButton::clicked, this, [this, chip](bool) { emit sig_chip(chip); });
        row->addWidget(b);
        row->addStretch();
        col->addLayout(row);
        col->addSpacing(13);
    }
    col->addStretch(1);

    modes = new ModeBar(2, 40, false, 13, 14, 14);
    connect(modes, &ModeBar::sig_mode, this, &HeroPanel::sig_mode);
    col->addWidget(modes);
    col->addSpacing(6);

    // The backdrop covers the whole panel; the orb above it paints its own share of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    orb = new Orb(190);
    orb->setParent(this);
    orb->set_opaque_over_parent(true);
    connect(orb, &Orb::clicked, this, &HeroPanel::sig_orb);

    _relayout_text();

    auto* timer = new QTimer(this);
    timer->setInterval(90);
    connect(timer, &QTimer::timeout, this, &HeroPanel::_tick);
    new ShownTimer(timer, this);
}

void HeroPanel::set_orb_scale(double f) {
    // A NaN scale is treated as the default size.
    orb_scale = std::isnan(f) ? 1.0 : std::clamp(f, 0.5, 1.5);
    _relayout_text();
}

void HeroPanel::set_state(const QString& s) {
    state = s;
    orb->set_state(s);
}

void HeroPanel::set_energy(double e) {
    const double v = e / 120.0;
    _energy = v < 1.0 ? v : 1.0;  // NaN fails the test and counts as full
    orb->set_energy(e);
}

void HeroPanel::set_mode(const QString& m) { modes->set_mode(m); }

void HeroPanel::_tick() {
    _t += 0.05;
    // The glow's alpha is all that moves; a tick that leaves it as last painted changes no pixel.
    if (isVisible() && glow_alpha(state, _energy, _t) != _painted_alpha) {
        orb->beneath_changes();
        update();
    }
}

void HeroPanel::_relayout_text() {
    const int w = std::max(width(), 520);
    const int h = std::max(height(), 420);
    const int fs = std::clamp(int(w * 0.072), 38, 60);
    _title->setFixedHeight(int(fs * 1.25));
    _title->setText(QStringLiteral("<span style=\"color:#fff;") + F(800, fs) + QStringLiteral("\">ZUVO </span>") +
                    QStringLiteral("<span style=\"color:") + T.red + QStringLiteral(";") + F(800, fs) +
                    QStringLiteral("\">AI</span>"));
    const int tw = int(w * 0.42);
    _text->setGeometry(tw, int(h * 0.04), std::min(w - tw - 12, 380), int(h * 0.93));
    const int tx = tw + std::max(_sub->sizeHint().width() + 40, _title->sizeHint().width()) + 16;
    const int avail = std::max(std::min(250, w - tx - 10), 120);
    const int sz = std::clamp(int(avail * orb_scale), 90, 340);
    orb->setFixedSize(sz, sz);
    orb->move(std::min(tx, w - sz - 8), int(h * 0.03));
    orb->raise();
}

int HeroPanel::glow_alpha(const QString& s, double energy, double t) {
    const bool lively = s == QLatin1String("speaking") || s == QLatin1String("listening");
    const double p = 0.5 + 0.5 * std::sin(t * (lively ? 3.0 : 1.2));
    double base = 0.08;
    if (s == QLatin1String("speaking"))
        base = 0.3;
    else if (s == QLatin1String("listening"))
        base = 0.22;
    else if (s == QLatin1String("thinking"))
        base = 0.16;
    const double g = base + energy * 0.3;
    return std::clamp(int(255 * (0.18 + g * p)), 0, 255);
}

void HeroPanel::resizeEvent(QResizeEvent* e) {
    _relayout_text();
    QWidget::resizeEvent(e);
}

void HeroPanel::paint_backdrop(QPainter& p, int alpha) {
    const int w = width(), h = height();
    const QColor bg(T.bg);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), bg);

    QRadialGradient glow(QPointF(w * 0.25, h * 0.78), w * 0.75);
    glow.setColorAt(0, QColor(255, 30, 60, alpha));
    glow.setColorAt(1, QColor(255, 30, 60, 0));
    p.fillRect(rect(), glow);

    if (!_girl.isNull()) {
        if (!_girl_scaled || _girl_h != h) {
            _girl_scaled = _girl.scaledToHeight(h, Qt::SmoothTransformation);
            _girl_h = h;
        }
        p.drawPixmap(int(w * 0.27 - _girl_scaled->width() * 0.596), 0, *_girl_scaled);
    }

    QLinearGradient left(0, 0, 40, 0);
    left.setColorAt(0, bg);
    left.setColorAt(1, QColor(7, 6, 10, 0));
    p.fillRect(QRectF(0, 0, 40, h), left);

    QLinearGradient right(w - 60, 0, w, 0);
    right.setColorAt(0, QColor(7, 6, 10, 0));
    right.setColorAt(1, bg);
    p.fillRect(QRectF(w - 60, 0, 60, h), right);
}

void HeroPanel::paintEvent(QPaintEvent* e) {
    // The backdrop is kept whole for the glow alpha it was painted with; the orb above repaints
    // its square 25 times a second, and that is then one copy.
    const int alpha = glow_alpha(state, _energy, _t);
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    if (_backdrop.size() != px || _backdrop.devicePixelRatio() != dpr || _backdrop_alpha != alpha) {
        _backdrop = QImage(px, QImage::Format_RGB32);
        _backdrop.setDevicePixelRatio(dpr);
        QPainter b(&_backdrop);
        paint_backdrop(b, alpha);
        _backdrop_alpha = alpha;
    }
    _painted_alpha = alpha;
    QPainter p(this);
    const QRect r = e->rect();
    p.drawImage(r, _backdrop, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

}  // namespace skelda
