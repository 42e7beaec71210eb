#pragma once
// The start-up splash: a frameless, always-on-top, translucent window painted on a 1672 × 941
// canvas scaled to its width, with a background picture, two frosted panels, an eased progress
// bar and five feature tiles that light as the bar passes them. finish() fills the bar, waits
// for every tile to glow, fades out, closes and calls the completion function.
#include <QFont>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "dawnsheet_api.h"

class QPainter;

namespace dawnsheet {

// What the splash takes from the widget kit: both items, or both fallbacks.
struct SplashKit {
    std::function<QPixmap(const QString& name, const QString& color, int size, double stroke)> svg_pixmap;
    QString ASSETS;
    bool from_kit = false;
    // The SVG document an icon is drawn from, when the kit tells it: the icons made from it can
    // then be kept with the splash's other pictures. Optional.
    std::function<QString(const QString& name, const QString& color, double stroke)> icon_document;
};
const SplashKit& splash_kit();
// Binds what `make` returns; when it throws or lacks an item, both fallbacks. Returns whether taken.
bool bind_splash_kit(const std::function<SplashKit()> &make);
SplashKit skelda_splash_kit();   // throws when the build has no widget kit
SplashKit fallback_splash_kit();  // no icons; ASSETS is the shared assets folder

// The splash font: pixel size rounded half to even, absolute letter spacing when non-zero.
QFont _font(double px, int weight = QFont::Normal, double spacing = 0.0);

namespace splash {

class Dawnsheet : public QWidget, public dawnsheet::Dawnsheet {
    Q_OBJECT
public:
    // `width` 0 picks the width from `screen_area` (the primary screen's available area when not given).
    explicit Dawnsheet(int width = 0, std::optional<QRect> screen_area = std::nullopt);

    void show() override;
    void hide() override;
    void set_progress(int pct) override { set_progress(double(pct)); }
    void set_progress(double pct);
    void finish(std::function<void()> on_done = {}) override;
    double progress() const { return _shown; }

    QPixmap _icon(const QString& name);
    static QPixmap _make_frost(const QString& path, const QRectF& rect);
    static QPixmap _make_frost(const QImage& picture, const QString& path, const QRectF& rect);

    // One animation step (the 16 ms timer calls it).
    void _tick();

    double _s = 1.0;
    QPixmap _bg;
    QPixmap _frost;
    QPixmap _frost_bar;
    double _target = 0.0;
    double _shown = 0.0;
    std::array<double, 5> _glow{};
    bool _finishing = false;
    bool _fade_armed = false;
    std::function<void()> _done_cb;
    std::map<std::pair<QString, int>, QPixmap> _icons;
    QTimer* _timer = nullptr;
    QPropertyAnimation* _anim = nullptr;
    int fade_delay_ms = 380;
    int fade_ms = 320;
    bool _from_kept = false;  // the pictures came from the user's cache folder

    // What a tick can change: the bar with its percentage and the tiles, in window pixels.
    QRect _moving_rect() const;

signals:
    void closed_done();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // The background, vignette and frosted panels, which no tick changes, painted once per size
    // and pixel ratio; the rest is painted over them. Once the window has been painted whole,
    // only the part beneath what moves is kept (`still_px_`, in device pixels); a paint reaching
    // beyond it makes the whole picture again.
    QImage still_;
    QRect still_px_;
    QSize still_size_;  // the window's size in device pixels when `still_` was made
public:
    int _stills_made = 0;  // how often the whole still picture was made (diagnostics)
    QSize _still_kept() const { return still_.size(); }
private:
    bool pictures_out_ = false;  // let go once painted into the still picture
    void _load_pictures();
    QString _icons_key() const;
    void _let_pictures_go();
    double painted_shown_ = -1.0;
    std::array<double, 5> painted_glow_{};
    void _paint_still(QPainter& p);

    void _fade_out();
    void _closed();
    void _run_timer();
    void _draw_label(QPainter& p);
    void _draw_bar(QPainter& p);
    void _draw_tile(QPainter& p, int i);
    void _draw_footer(QPainter& p);
};

}  // namespace splash

}  // namespace dawnsheet
