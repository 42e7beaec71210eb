#pragma once
// The screen-edge glow: four click-through strips of turning colour along the primary screen's
// edges and a badge below the top edge for the screen and camera modes, faded and blended by
// one 33 ms timer that runs only while something is shown or fading.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "rimshine_api.h"

class QTimer;

namespace rimshine {

struct Palette {
    QString label;                 // the badge's text
    std::array<QString, 4> colors; // #RRGGBB, in wheel order
    double intensity;              // peak opacity of the glow
};

// The seven glow modes, in their order; their names are the only modes the glow accepts.
extern const std::vector<std::pair<QString, Palette>> PALETTES;
// The entry of `mode`, or null when it is no glow mode.
const Palette* palette(const QString& mode);
// The modes that show the badge.
extern const QStringList BADGE_MODES;

class EdgeGlowController;

class Strip : public QWidget {
    Q_OBJECT
public:
    Strip(EdgeGlowController* glow, const QString& side);

    EdgeGlowController* _glow;
    QString _side;
    bool _excluded = false;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

class Badge : public QWidget {
    Q_OBJECT
public:
    explicit Badge(EdgeGlowController* glow);
    // New label, dot colour and opacity; the badge is resized only when the label changes.
    void set_content(const QString& text, const QColor& dot, double opacity);

    EdgeGlowController* _glow;
    QString _text;
    QColor _dot{255, 255, 255};
    double _opacity = 1.0;
    bool _excluded = false;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

class EdgeGlowController : public QObject, public EdgeGlow {
    Q_OBJECT
public:
    static constexpr int DEPTH = 30;         // strip thickness, px
    static constexpr double SPEED = 70.0;    // wheel turn, degrees per second
    static constexpr double FADE_SEC = 0.45; // seconds for a whole fade

    EdgeGlowController();
    ~EdgeGlowController() override;

    QObject* object() override { return this; }
    void set_enabled(bool on) override;
    void set_mode(const QString& mode) override;
    void _hide_all() override;

    // The current mode, empty for none.
    QString mode() const { return _mode; }
    bool _on() const { return _enabled && !_mode.isEmpty(); }
    void _wake();
    void _layout();
    void _show_all();
    void _update_badge();
    // Paints one strip from the current colours, phase, presence and intensity.
    void _paint_strip(QWidget* w, const QString& side);
    Strip* strip(const QString& side) const;
    QTimer* timer() const { return timer_; }

    bool _enabled = true;
    QString _mode;
    bool _visible = false;
    double _presence = 0.0;
    double _inten = 0.0;
    std::array<QColor, 4> _cols;
    double _phase = 0.0;
    double _last = 0.0;
    QRect _geom{0, 0, 1920, 1080};
    std::vector<std::pair<QString, std::unique_ptr<Strip>>> _strips;
    std::unique_ptr<Badge> _badge;

public slots:
    void _tick();

private:
    // Per strip: the angle around the screen centre of each line across the strip (a column of
    // the top and bottom strips, a row of the side strips), kept while the strip's place and
    // the centre stay; its alpha for each step across the thickness, kept while the opacity
    // stays; and the last picture with what it was painted from.
    struct StripCache {
        QRect rect;
        QPoint centre;
        QString side;
        std::vector<uint16_t> line_angle;
        std::vector<QRgb> line_color;
        double mask_alpha = -1;
        std::vector<uint> mask;
        QImage image;
        bool painted = false;
        double phase = -1, alpha = -1;
        std::array<QRgb, 4> cols{};
    };
    StripCache& cache_for(QWidget* w, const QString& side, const QPoint& centre);
    // The colours around the wheel, kept while the four colours stay.
    const std::vector<QRgb>& ramp(const std::array<QRgb, 4>& cols);
    std::vector<std::pair<const QWidget*, StripCache>> caches_;
    std::vector<QRgb> ramp_;
    std::array<QRgb, 4> ramp_cols_{};
    QTimer* timer_;
};

// The top, bottom, left and right strips' rectangles on a screen: the corners belong to the top
// and bottom strips; a side strip is at least 1 px high.
std::array<QRect, 4> strip_rects(const QRect& screen, int depth);

// The opacity at the screen edge, 30 %, 65 % and the inner side of a strip (0..255).
std::array<int, 4> strip_mask_alphas(double presence, double intensity);

}  // namespace rimshine
