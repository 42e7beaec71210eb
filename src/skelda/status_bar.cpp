#include "skelda/status_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "skelda/shown_timer.h"
#include "zuvo/text.h"

namespace skelda {

Waveform::Waveform() : QWidget(nullptr) {
    setFixedSize(46, 28);
    timer_ = new QTimer(this);
    timer_->setInterval(90);
    connect(timer_, &QTimer::timeout, this, &Waveform::_tick);
    shown_ = new ShownTimer(timer_, this, {}, [this](bool seen) { return seen && !led_; });
}

void Waveform::set_led(bool led) {
    led_ = led;
    shown_->recheck();
}

void Waveform::on_beat() {
    if (led_ && !timer_->isActive() && ShownTimer::seen(this)) _tick();
}

void Waveform::set_energy(double e) {
    const double v = e / 100.0;
    _e = v < 1.0 ? v : 1.0;
}

void Waveform::_tick() {
    _t += 0.35;
    if (isVisible()) update();
}

double Waveform::amplitude() const {
    const double b = active ? 0.25 : 0.05;
    return 0.35 + 0.65 * std::max(_e, b);
}

std::vector<double> Waveform::bar_heights() const {
    std::vector<double> out;
    const double a = amplitude();
    for (int i = 0; i < 9; ++i) {
        const double v = 0.25 + 0.75 * std::fabs(std::sin(_t + 0.9 * i));
        out.push_back(std::max(4.0, 24.0 * v * a));
    }
    return out;
}

void Waveform::set_backdrop(const QColor& c) {
    backdrop = c;
    // Painting its own backdrop, the waveform spares its parent a repaint on every frame.
    setAttribute(Qt::WA_OpaquePaintEvent, c.isValid() && c.alpha() == 255);
    update();
}

void Waveform::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent)) p.fillRect(rect(), backdrop);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(T.red));
    const std::vector<double> hs = bar_heights();
    for (int i = 0; i < 9; ++i) {
        const double h = hs[size_t(i)];
        p.drawRoundedRect(QRectF(2 + 5 * i, (28 - h) / 2, 3, h), 1.5, 1.5);
    }
}

const std::vector<std::pair<QString, QString>> StatusBar::TEXT = {
    {QStringLiteral("standby"), QStringLiteral("ZUVO is on standby…")},
    {QStringLiteral("listening"), QStringLiteral("ZUVO is listening…")},
    {QStringLiteral("thinking"), QStringLiteral("ZUVO is thinking…")},
    {QStringLiteral("speaking"), QStringLiteral("ZUVO is speaking…")},
    {QStringLiteral("screenshare"), QStringLiteral("ZUVO is watching your screen…")},
    {QStringLiteral("hexaloom"), QStringLiteral("ZUVO is building…")},
};

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("sbar"));
    setFixedHeight(56);
    setStyleSheet(QStringLiteral("#sbar{background:#09080C;border-top:1px solid ") + T.line + QStringLiteral(";}"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(22, 0, 14, 0);
    lay->setSpacing(12);

    wave = new Waveform;
    wave->set_backdrop(QColor(0x09, 0x08, 0x0C));  // the bar's own background, below
    lay->addWidget(wave);
    // Each part is made in its parent: styled once, where it is shown.
    label = new QLabel(QStringLiteral("ZUVO is listening…"), this);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(320);
    label->setStyleSheet(QStringLiteral("color:") + T.red + QStringLiteral(";") + F(500, 16) + QStringLiteral(";"));
    lay->addWidget(label);
    lay->addStretch();

    struct Btn {
        const char* icon;
        void (StatusBar::*sig)();
        QString tip;
    };
    const std::vector<Btn> btns = {
        {"globe", &StatusBar::sig_globe, QStringLiteral("Hexaloom — website banao")},
        {"keyboard", &StatusBar::sig_keyboard, QStringLiteral("Mic / Speaker")},
        {"gear", &StatusBar::sig_settings, QStringLiteral("API key")},
        {"maximize", &StatusBar::sig_fullscreen, QStringLiteral("Fullscreen")},
    };
    for (const Btn& s : btns) {
        auto* b = new QPushButton(this);
        b->setFlat(true);
        b->setFixedSize(46, 40);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(s.tip);
        b->setIcon(svg_icon(QString::fromLatin1(s.icon), QStringLiteral("#D9D6DE"), 24, 1.5));
        b->setIconSize(QSize(24, 24));
        const auto sig = s.sig;
        connect(b, &QPushButton::clicked, this, [this, sig] { emit(this->*sig)(); });
        b->setStyleSheet(css3d(QStringLiteral("QPushButton"), QStringLiteral("ghost"), 9));
        lift(b, 8, 3, 140);
        lay->addWidget(b);
        _btns.push_back(b);
    }
    auto* grip = new QSizeGrip(this);
    grip->setFixedSize(16, 16);
    lay->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
}

void StatusBar::set_status(const QString& state, const QString& lbl) {
    _last = {state, lbl};
    if (!_flashing) _apply(state, lbl);
}

void StatusBar::_apply(const QString& state, const QString& lbl) {
    QString text;
    bool known = false;
    for (const auto& [k, v] : TEXT)
        if (k == state) {
            text = v;
            known = true;
        }
    if (!known) text = lbl.isEmpty() ? QStringLiteral("ZUVO") : zuvo::title(lbl);
    label->setText(text);
    const QString colour = state == QLatin1String("standby") ? T.muted : T.red;
    label->setStyleSheet(QStringLiteral("color:") + colour + QStringLiteral(";") + F(500, 16) + QStringLiteral(";"));
    wave->active = state == QLatin1String("listening") || state == QLatin1String("speaking") ||
                   state == QLatin1String("thinking");
}

void StatusBar::flash(const QString& text, int ms) {
    _flashing = true;
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color:#FFFFFF;") + F(500, 15) + QStringLiteral(";"));
    QTimer::singleShot(ms, this, &StatusBar::_unflash);
}

void StatusBar::_unflash() {
    _flashing = false;
    _apply(_last.first, _last.second);
}

void StatusBar::set_energy(double e) { wave->set_energy(e); }

}  // namespace skelda
#include "skelda/moc_status_bar.cpp"
