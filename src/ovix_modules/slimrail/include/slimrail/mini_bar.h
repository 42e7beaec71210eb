#pragma once
// The mini bar of hotkey mode: an always-on-top pill with the product word, a waveform, the
// microphone orb and two buttons that ask for the full main window.
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <optional>
#include <random>

#include "slimrail_api.h"

class QPushButton;
class QScreen;
class QTimer;

namespace slimrail {

// ---- pill frame, icon buttons, dividers ----

// The painted pill: a dark rounded body, a faint cyan rim and a highlight along the top edge.
class PillFrame : public QFrame {
    Q_OBJECT
public:
    PillFrame();

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A round 42 x 42 button showing `symbol`; the tooltip only when not empty.
QPushButton* _icon_btn(const QString& symbol, const QString& tooltip = QString());
// A 1 x 32 vertical line, cyan in its middle half.
QFrame* _divider();

// ---- microphone orb ----

struct MicRing {
    double rr;   // radius
    int alpha;
    QRect rect;  // the ellipse's rectangle
};
// The two pulse rings at `phase` (offsets 0.0 and 0.5).
std::array<MicRing, 2> mic_rings(double phase);
// The status dot's alpha while on.
int mic_dot_alpha(double phase);

// The round microphone button: pulse rings and a breathing dot while on, a grey disc while off,
// lighter under the pointer. Reports left presses; never switches its own state.
class MicOrb : public QWidget {
    Q_OBJECT
public:
    static constexpr int R = 26;
    explicit MicOrb(QWidget* parent = nullptr);
    void set_mic(bool on);
    QTimer* timer() const { return timer_; }

    bool _mic_on = true;
    bool _hovered = false;
    double _phase = 0.0;

signals:
    void clicked();

public slots:
    void _tick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QTimer* timer_;
};

// ---- waveform ----

// Eleven thin bars that jump to random heights while the microphone is live and lie flat and
// dim while it is off. Measures no audio.
class WaveformWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int BAR_N = 11;
    static constexpr int BAR_W = 3;
    static constexpr int BAR_GAP = 3;
    static constexpr int MAX_H = 20;
    // `seed` fixes the random heights (tests); none draws a seed.
    explicit WaveformWidget(QWidget* parent = nullptr, std::optional<unsigned> seed = std::nullopt);
    void set_active(bool on);
    QTimer* timer() const { return timer_; }
    // Bar i's rectangle and colour as painted now.
    QRect bar_rect(int i) const;
    QColor bar_color(int i) const;

    bool _active = true;
    std::array<int, BAR_N> _heights{};

public slots:
    void _tick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void roll();
    std::mt19937 rng_;
    QTimer* timer_;
};

// ---- the bar window ----

class MiniBarWindow : public QWidget, public MiniBar {
    Q_OBJECT
public:
    static constexpr int PW = 400;
    static constexpr int PH = 70;
    static constexpr int PAD = 10;

    MiniBarWindow();

    QObject* object() override { return this; }
    QWidget* widget() override { return this; }
    void sync_mic(bool on) override;
    // Centred on `screen`, 38 px above its lower edge; (100, 100) when there is no screen.
    void _place(QScreen* screen);

    bool _mic_on = true;
    QPoint _drag_pos{0, 0};
    bool _dragging = false;
    PillFrame* _pill = nullptr;
    WaveformWidget* _wave = nullptr;
    MicOrb* _orb = nullptr;
    QPushButton* _new_btn = nullptr;
    QPushButton* _open_btn = nullptr;

signals:
    void sig_open_full();
    void sig_mic_toggled(bool on);

public slots:
    void _toggle_mic();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void _build();
};

}  // namespace slimrail
