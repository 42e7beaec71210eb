#pragma once
// The animated assistant-state orb: tick ring, glowing arcs, core disc, level bars, caption.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <unordered_map>
#include <utility>
#include <vector>

#include "skelda/paint_cache.h"

namespace skelda {

class Orb : public QWidget {
    Q_OBJECT
public:
    // (state, caption); the keys are the states the orb accepts.
    static const std::vector<std::pair<QString, QString>> LABELS;

    struct Look {
        bool dim;
        QColor base;
        double speed;
        double amplitude;
    };
    static Look look_of(const QString& state);
    static QString caption_of(const QString& state);

    explicit Orb(int size = 200);

    // Unknown names show as "idle".
    void set_state(const QString& s);
    // Level on a scale where 90 is full; capped at 1.0 (a NaN counts as full).
    void set_energy(double e);
    void _tick();

    // Keep a picture of what lies beneath (taken from the window's buffer when the orb is painted
    // see-through), so a frame of the orb's own repaints the orb alone instead of everything under
    // it. The parent calls beneath_changes() before it repaints.
    void set_opaque_over_parent(bool on);
    void beneath_changes();
    bool opaque_over_parent() const { return over_parent_; }

    // The fifteen level bars for the current size, state, level and phase.
    std::vector<QRectF> bar_rects() const;

    QString state = QStringLiteral("listening");
    double _e = 0.0;
    double _t = 0.0;

signals:
    void clicked();

protected:
    struct DiscKey {
        int w = 0, h = 0;
        qreal dpr = 0;
        bool dim = false;
        QRgb base = 0;
        bool operator==(const DiscKey& o) const {
            return w == o.w && h == o.h && dpr == o.dpr && dim == o.dim && base == o.base;
        }
    };
    QImage disc_;  // the core disc for `disc_key_`
    DiscKey disc_key_;
    QFont caption_font_;
    int caption_pt_ = 0;
    struct CaptionKey {
        QString text;
        int pt = 0;
        QRgb ink = 0;
        qreal dpr = 0;
        QRectF box;
        bool operator==(const CaptionKey& o) const {
            return text == o.text && pt == o.pt && ink == o.ink && dpr == o.dpr && box == o.box;
        }
    };
    QImage caption_;  // the caption's text over transparent, for `caption_key_`
    QPoint caption_at_;
    CaptionKey caption_key_;
    bool over_parent_ = false;
    bool opaque_now_ = false;  // painted opaque from `under_` in this pass
    bool under_valid_ = false;
    bool last_paint_opaque_ = false;
    QImage under_;             // what lies beneath, in device pixels
    QPointer<QWidget> watched_;  // the parent

    // An arc's stroke as the painter rasterises it (its coverage of each pixel, in runs), kept per
    // pass, arc and start angle for the orb's size: over a window's buffer at one device pixel to
    // a pixel it is laid down in the painter's own arithmetic instead of being rasterised again.
    using ArcMask = paint_cache::ArcStrokes::Stroke;
    using ArcRun = paint_cache::ArcStrokes::Run;
    paint_cache::ArcStrokes arcs_;
    QSize arcs_size_;
    QImage arc_scratch_;
    std::unordered_map<QRgb, QRgb> premultiplied_;  // pen colour -> the painter's own
    int arc_frames_ = 0, arc_misses_ = 0;            // in this state, while it is young
    bool arcs_pay_ = true;
    QString arcs_state_;
public:
    int kept_arcs() const { return arcs_.size(); }
    qint64 kept_arc_bytes() const { return arcs_.bytes(); }
    int made_arcs() const { return arcs_.made(); }
    // Off: every arc is rasterised (for comparing).
    bool keep_arcs = true;
protected:
    const ArcMask& _arc_mask(int pass, int arc, int start16, int span16, const QRectF& box, double pw);
    QRgb _painter_colour(const QColor& c);

    void _set_opaque(bool on);
    bool eventFilter(QObject* o, QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace skelda
