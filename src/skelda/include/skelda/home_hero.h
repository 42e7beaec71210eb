#pragma once
// The home page's hero: backdrop with the avatar and a pulsing glow, greeting, title, chips
// on an arc, the listening-mode grid and the state orb.
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;
class QSpacerItem;

namespace skelda {

class ModeBar;
class Orb;
class ShownTimer;

class HeroPanel : public QWidget {
    Q_OBJECT
public:
    // (text, left inset in px), top to bottom.
    static const std::vector<std::pair<QString, int>> CHIPS;

    explicit HeroPanel(QWidget* parent = nullptr);
    ~HeroPanel() override;

    void set_orb_scale(double f);
    void set_state(const QString& s);
    void set_energy(double e);
    void set_mode(const QString& m);

    // Alpha of the glow's centre colour for a state, energy and phase.
    static int glow_alpha(const QString& state, double energy, double t);
    // Whether an earlier start kept a backdrop: the first paint then takes it and needs the
    // avatar's picture only for the check after that paint.
    static bool backdrop_kept();

    QString state = QStringLiteral("idle");
    double _energy = 0.0;
    double _t = 0.0;
    int _painted_alpha = -1;  // glow alpha of the last paint
    bool _painted_once = false;  // whether it has had its first paint
    QImage _backdrop;         // the whole backdrop as last painted, for `_backdrop_alpha`
    int _backdrop_alpha = -1;
    double orb_scale = 1.0;
    QString _girl;  // the avatar's file; empty: none
    std::optional<QPixmap> _girl_scaled;
    int _girl_h = 0;
    QWidget* _text = nullptr;
    QLabel* _hello = nullptr;
    QLabel* _title = nullptr;
    QLabel* _sub = nullptr;
    ModeBar* modes = nullptr;
    Orb* orb = nullptr;
    // What yields where the text column is short: the chips' and the mode grid's heights and
    // the gaps between them.
    std::vector<QPushButton*> _chips;
    std::vector<QSpacerItem*> _gaps;  // after the subtitle, after each chip, after the mode grid

    void _tick();
    void _relayout_text();
    // The subtitle on two lines where the orb would not fit beside it on one, else on one.
    void _fit_subtitle(int tw, int w);
    // Chips, mode grid and gaps as tall as the column's height `h` allows (their full size
    // where it has room).
    void _fit_column(int h);
    // The glow's repaint: the children below the orb drawn from their kept picture (see
    // `layer_`) when nothing of theirs waits to be painted, else an ordinary repaint.
    void _glow_update();
    // The picture of the children is current (made now if need be).
    bool _layer_ready();
    bool layer_valid() const { return layer_ok_; }
    // Fill, glow at `alpha`, avatar and the side fades, over the whole panel.
    void paint_backdrop(QPainter& p, int alpha);
    // The same into `img` (the panel's size times its ratio, RGB32), the fill and the glow from
    // a kept table for `alpha` once one has been made from the painter's own fill. With
    // `over_last`, `img` holds the backdrop this panel rendered last, and only what can differ
    // from it is painted again. With `keep_table` false no table is made for `alpha`.
    void render_backdrop(QImage& img, int alpha, bool over_last = false, bool keep_table = true);
    // Alphas with a table in use for the current size and ratio.
    int glow_tables() const;

    // Whether the panel's timer runs (it stands still while the panel is out of sight).
    bool animating() const;

signals:
    // Each tick of the panel's timer, before the panel repaints: another animation of the same
    // interval that marks its repaint here is painted and flushed in the same pass.
    void beat();
    // The panel's timer started or stopped.
    void animating_changed(bool on);
    void sig_mode(const QString& key);
    void sig_orb();
    void sig_chip(const QString& text);

protected:
    // The fill with the glow over it is a function of the gradient's table entry alone (the
    // fill is one colour): per alpha, the colour of each entry as the painter made it, and the
    // few pixels whose entry the painter rounded otherwise than `glow_pos_` says.
    struct GlowTable {
        std::vector<QRgb> colour;                // by entry; 0 where no pixel has it
        std::vector<std::pair<int, QRgb>> odd;   // (pixel, colour)
        bool usable = false;
    };
    std::vector<quint16> glow_pos_;  // the gradient's table entry of each device pixel
    struct GlowRun {
        int y, x0, x1;
    };
    std::vector<GlowRun> glow_runs_;  // what a new alpha paints again over the last one
    int glow_last_ = -1;              // alpha of the last rendered backdrop
    QSize glow_px_;
    qreal glow_dpr_ = 0;
    std::map<int, GlowTable> glow_tables_;

    void _paint_fill_glow(QPainter& p, int alpha);
    void _paint_over_glow(QPainter& p);
    void _paint_girl(QPainter& p);          // the avatar, scaled to the panel's height
    void _paint_fades(QPainter& p, int h);  // the side fades, `h` tall
    // The avatar and the side fades over `img` at one pixel to a pixel, the fades laid down from
    // kept pictures of their colours (the painter blends a picture as it blends a gradient).
    void _lay_over_glow(QImage& img);
    QImage fade_left_, fade_right_;
    int fade_w_ = 0;  // the width they were made for
    // The first backdrop at a size on screen, kept in the cache folder across starts.
    bool _read_kept_backdrop(int alpha);
    void _write_kept_backdrop();
    void _after_first_backdrop(int alpha, bool from_file);
    bool _glow_pos_ready(const QImage& img);  // `glow_pos_` for `img`, made on first need
    void _keep_glow_table(const QImage& img, int alpha);
    void _make_glow_runs(const QImage& img);

    // The labels below the orb, painted over a transparent picture as they last painted
    // themselves. A glow-only pass lays it over the backdrop and keeps their own paint events
    // from them; any paint of theirs outside such a pass, or a change to the widgets (shown,
    // hidden, moved, added, restacked), makes it stale.
    ShownTimer* anim_ = nullptr;  // runs the panel's timer
    QImage layer_;
    QRect layer_box_;  // what the children cover, in panel coordinates
    bool layer_ok_ = false;
    bool glow_pass_ = false;  // inside the glow's own repaint
    bool layer_drawn_ = false;  // laid down in this glow pass: the children keep still
    bool rendering_ = false;    // making `layer_`
    std::vector<QPointer<QWidget>> layered_;  // watched for changes
    std::vector<QObject*> kept_;              // in the picture, kept from painting

    // The buttons below the orb paint themselves over the backdrop (their looks are many
    // see-through layers), but over the backdrop of one glow alpha they paint the same pixels
    // each time: what a glow pass found in their place right after their own paint is kept per
    // alpha and laid down in later glow passes of that alpha instead of their paint. Any paint
    // of theirs outside a glow pass, or a stale picture of the children, drops them all.
    std::vector<QObject*> lit_buttons_;
    std::map<int, std::map<QObject*, QImage>> lit_;  // alpha -> button -> its pixels on screen
    bool _paint_lit(QWidget* w, QPaintEvent* e);
public:
    // Alphas for which the buttons' pixels are kept, and how often they were laid down (for tests).
    int lit_alphas() const { return int(lit_.size()); }
    int lit_laid = 0;
protected:

    void _drop_layer();
    bool eventFilter(QObject* o, QEvent* e) override;
    void childEvent(QChildEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace skelda
