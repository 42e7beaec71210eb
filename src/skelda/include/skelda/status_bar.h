#pragma once
// The bottom strip: live waveform, state text with short flashes, footer buttons, size grip.
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <utility>
#include <vector>

namespace skelda {

class ShownTimer;

class Waveform : public QWidget {
    Q_OBJECT
public:
    Waveform();
    // `e` on a scale where 100 is full; capped at 1.0 after dividing (a NaN counts as full).
    void set_energy(double e);
    void _tick();

    // The nine bar heights at the current phase, in pixels.
    std::vector<double> bar_heights() const;
    double amplitude() const;
    // An opaque colour of what lies beneath, painted by the waveform itself; none: see-through.
    void set_backdrop(const QColor& c);
    // While `led` is on, the waveform ticks on another animation's beat at its own interval
    // (a signal connected to on_beat()) instead of its own timer, so that both repaint in one
    // pass; its own timer takes over when it goes off.
    void set_led(bool led);
    void on_beat();

    QColor backdrop;
    double _e = 0.2;
    double _t = 0.0;
    bool active = true;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTimer* timer_ = nullptr;
    ShownTimer* shown_ = nullptr;
    bool led_ = false;
};

class StatusBar : public QFrame {
    Q_OBJECT
public:
    static const std::vector<std::pair<QString, QString>> TEXT;

    explicit StatusBar(QWidget* parent = nullptr);
    void set_status(const QString& state, const QString& label);
    void _apply(const QString& state, const QString& label);
    void flash(const QString& text, int ms = 4500);
    void _unflash();
    void set_energy(double e);

    Waveform* wave = nullptr;
    QLabel* label = nullptr;
    std::pair<QString, QString> _last{QStringLiteral("standby"), QString()};
    bool _flashing = false;
    std::vector<QPushButton*> _btns;  // globe, keyboard, gear, maximize

signals:
    void sig_globe();
    void sig_keyboard();
    void sig_settings();
    void sig_fullscreen();
};

}  // namespace skelda
