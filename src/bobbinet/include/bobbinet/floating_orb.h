#pragma once
// The floating orb: a round always-on-top window that stands for the assistant while the main
// window is hidden. It shows the state, voice level, alerts and the screen-guardian badge, says
// short texts in its bubble, opens its menu on a click, asks for the main window on a
// double-click, and keeps its size and place in the preferences.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bobbinet_api.h"
#include "zuvo/json.h"

class QTimer;

namespace bobbinet {

class OrbMenu;
class OrbBubble;

// The states the orb knows, with their colours.
extern const std::vector<std::pair<QString, QColor>> STATE_COLORS;
// The colour of `state`, or null when it has none.
const QColor* state_color(const QString& state);

// Everything a paint of the orb draws, worked out from its size, effective state, phase and
// level.
struct OrbLook {
    enum class Centre { Bars, Logo, Monogram };
    double c = 0, r = 0;
    bool active = false;
    double pulse = 0, spin = 0;
    int halo_alpha = 45;
    double halo_peak = 0;  // gradient position of the halo's peak
    double rim_width = 0;
    double core_radius = 0;
    QRectF arc_rect;
    std::array<double, 2> arc_width{};
    std::array<int, 2> arc_alpha{};
    std::array<int, 3> arc_start16{};  // sixteenths of a degree
    std::array<int, 3> arc_span16{};
    Centre centre = Centre::Monogram;
    std::array<QRectF, 7> bars{};
    double bar_radius = 0;
    int logo_height = 0;
    double logo_opacity = 1.0;
    int monogram_px = 0;
    double badge_radius = 0;
    QPointF badge_centre;
};
OrbLook orb_look(int width, int core, const QString& state, double t, double energy, bool has_logo);

class FloatingOrbWindow : public QWidget, public FloatingOrb {
    Q_OBJECT
public:
    static constexpr int MIN_SIZE = 56;
    static constexpr int MAX_SIZE = 200;
    static constexpr int DEFAULT_SIZE = 96;

    FloatingOrbWindow();
    ~FloatingOrbWindow() override;

    QObject* object() override { return this; }
    void show_orb() override;
    void hide_orb() override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void set_state(const QString& s) override;
    void set_energy(double e) override;
    void say(const QString& text, const QString& kind = QStringLiteral("info"), int ms = 7000) override;
    void alert(double seconds = 6.0) override;
    void set_size(int px) override;
    void set_menu_state(const zuvo::Json& flags) override;
    void set_menu_state_text(const QString& text, const QString& color = QString()) override;

    int size_px() const { return _core; }
    int _pad() const;
    void _apply_size();
    QRect _screen_geo() const;
    void _clamp_to_screen();
    void _restore_position();
    void _place_bubble();
    QString _eff_state() const;

    OrbMenu* menu() const { return menu_.get(); }
    OrbBubble* bubble() const { return bubble_.get(); }
    QTimer* timer() const { return timer_; }

    struct Press {
        QPoint global;
        QPoint window;
    };

    int _core = DEFAULT_SIZE;
    QString _state = QStringLiteral("standby");
    double _energy = 0.0;
    double _t = 0.0;
    QColor _cur;
    double _alert_until = 0.0;
    bool _muted = false;
    bool _guardian = false;
    std::optional<Press> _press;
    bool _dragging = false;
    bool _excluded = false;
    QPixmap _logo;

signals:
    void action(const QString& key);
    void open_requested();

public slots:
    void _tick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    std::unique_ptr<OrbMenu> menu_;
    std::unique_ptr<OrbBubble> bubble_;
    QTimer* timer_;
    // The halo, the core disc and a still centre (logo or monogram) change only with the colour,
    // the halo's alpha, the size and the centre; they are kept as one picture for each of those
    // (a pulsing halo goes through the same few dozen alphas again and again), up to a bound.
    // The logo is scaled once per size.
    using BaseKey = std::array<int, 7>;
    BaseKey base_key_of(const OrbLook& k) const;
    std::map<BaseKey, QImage> bases_;
    qint64 bases_bytes_ = 0;
    static constexpr qint64 BASES_MAX_BYTES = 6 << 20;
    // What the last paint showed of the moving parts, to leave out a tick that would change nothing
    // and to repaint only the arcs' square while the picture stays.
    struct Shown {
        BaseKey base{};
        std::array<int, 2> arc_alpha{};
        std::array<int, 3> arcs{};
        std::array<QRectF, 7> bars{};
        bool operator==(const Shown& o) const {
            return base == o.base && arc_alpha == o.arc_alpha && arcs == o.arcs && bars == o.bars;
        }
    };
    Shown shown_of(const OrbLook& k) const;
    Shown shown_;
    QPixmap logo_scaled_;
    int logo_scaled_h_ = -1;
};

}  // namespace bobbinet
