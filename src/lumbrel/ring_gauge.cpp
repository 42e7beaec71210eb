#include "lumbrel/ring_gauge.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "skelda/icons.h"
#include "skelda/paint_cache.h"
#include "skelda/theme.h"

namespace lumbrel {

QFont pfont(int px, int weight) {
    QFont f(QStringLiteral("Poppins"));
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QColor load_color(double v) {
    if (v < 60) return QColor(skelda::T.green);
    if (v < 85) return QColor(QStringLiteral("#F5A524"));
    return QColor(skelda::T.red);
}

RingGauge::RingGauge(const QString& title, const QString& icon)
    : title_(title), icon_(icon), color_(QColor(skelda::T.dim)) {
    anim_ = new QVariantAnimation(this);
    setMinimumSize(150, 176);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    anim_->setDuration(450);
    connect(anim_, &QVariantAnimation::valueChanged, this, &RingGauge::on_anim);
    setAccessibleName(title_);
}

void RingGauge::set_value(double v, const QString& main, const QString& sub, const QString& color) {
    if (!(v < 100.0)) v = 100.0;  // NaN too
    if (!(v > 0.0)) v = 0.0;
    v_ = v;
    const QColor c = color.isEmpty() ? load_color(v_) : QColor(color);
    if (main != main_ || sub != sub_ || c != color_) unpainted_ = true;
    main_ = main;
    sub_ = sub;
    color_ = c;
    anim_->stop();
    anim_->setStartValue(shown_);
    anim_->setEndValue(v_);
    anim_->start();
    setAccessibleDescription(title_ + QLatin1Char(' ') + main_ + QStringLiteral(". ") + sub_);
}

void RingGauge::on_anim(const QVariant& v) {
    const int before = sweep_for(shown_);
    shown_ = v.toDouble();
    // The arc is painted from the whole-number sweep: a step that leaves it where it is
    // changes no pixel, unless a new reading's texts or colour are still to be shown.
    if (sweep_for(shown_) == before && !unpainted_) return;
    // Only the arc moved: the quarters of the ring its end moved in are all that changes.
    if (unpainted_) beneath_.update();
    else beneath_.update(arc_change(width(), height(), before, sweep_for(shown_)));
    unpainted_ = false;
}

QRect RingGauge::arc_change(int w, int h, int from, int to) {
    const QRect ring = ring_area(w, h);
    // An arc that appears or goes takes its start with it.
    if (std::abs(from) <= 4 || std::abs(to) <= 4) return ring;
    // The arc is drawn as one curve per quarter from twelve o'clock; a quarter it passes whole is
    // the same curve whatever its end, and so are its pixels. Only the quarters holding either
    // end (and those between) change: quarter k runs clockwise from k * 90 degrees.
    auto quarter = [](int sweep) { return (std::abs(sweep) - 1) / 1440; };
    const int q0 = std::min(quarter(from), quarter(to)), q1 = std::max(quarter(from), quarter(to));
    const Ring r = ring_for(w, h);
    const QPointF c(w / 2.0, 42 + r.side / 2.0);
    // Out to the glow, with room for the round end, the joint with the quarter before and
    // antialiasing across the quarter's edges.
    const double reach = r.side / 2.0 + 3.5, margin = (r.stroke + 7) / 2 + 2;
    QRectF out;
    for (int k = q0; k <= q1; ++k) {
        const bool right = k == 0 || k == 1, top = k == 0 || k == 3;
        const QRectF part(right ? c.x() : c.x() - reach, top ? c.y() - reach : c.y(), reach, reach);
        out |= part.adjusted(-margin, -margin, margin, margin);
    }
    return out.toAlignedRect() & ring;
}

RingGauge::Ring RingGauge::ring_for(int w, int h) {
    const int side = std::max(60, std::min(w - 36, h - 82));
    const double stroke = std::max(9.0, side * 0.095);
    return {side, stroke, std::max(16, int(side * 0.25))};
}

int RingGauge::sweep_for(double shown) { return int(-5760.0 * (shown / 100.0)); }

QRect RingGauge::ring_area(int w, int h) {
    const Ring r = ring_for(w, h);
    // The glow reaches 3.5 px beyond the ring's square; one more for antialiasing.
    const QRectF outer(w / 2.0 - r.side / 2.0, 42, r.side, r.side);
    return outer.adjusted(-5, -5, 5, 5).toAlignedRect();
}

void RingGauge::find_ink(const QRectF& arc, const Ring& r) {
    const qreal dpr = devicePixelRatioF();
    if (ink_text_ == main_ && ink_size_ == size() && ink_dpr_ == dpr && ink_px_ == r.centre_px) return;
    ink_text_ = main_;
    ink_px_ = r.centre_px;
    ink_size_ = size();
    ink_dpr_ = dpr;
    ink_ = QRect();
    ink_px_img_ = QImage();
    // The text drawn as the paint draws it, alone, on a margin around the arc's square: where
    // its pixels fall is where they fall on the widget.
    const QRect box = arc.toAlignedRect().adjusted(-8, -8, 8, 8);
    QImage img(box.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-box.topLeft());
        p.setPen(QColor(QStringLiteral("#FFFFFF")));
        p.setFont(centre_font_);
        p.drawText(arc, Qt::AlignCenter, main_);
    }
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x])) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return;  // no pixel: nothing to keep apart
    // Touching the margin: the text may reach further.
    if (x0 == 0 || y0 == 0 || x1 == img.width() - 1 || y1 == img.height() - 1) return;
    const QRect ink = QRect(QPoint(int(std::floor(x0 / dpr)), int(std::floor(y0 / dpr))),
                            QPoint(int(std::ceil((x1 + 1) / dpr)) - 1, int(std::ceil((y1 + 1) / dpr)) - 1))
                          .translated(box.topLeft())
                          .adjusted(-1, -1, 1, 1);
    // Kept apart only when the arc and its glow can never reach it: every corner inside the
    // glow's inner edge, with a pixel for its antialiasing.
    const QPointF centre = arc.center();
    const double hole = r.side / 2.0 - r.stroke - 3.5 - 1.5;
    for (const QPointF& at : {QPointF(ink.topLeft()), QPointF(ink.topRight() + QPoint(1, 0)),
                              QPointF(ink.bottomLeft() + QPoint(0, 1)), QPointF(ink.bottomRight() + QPoint(1, 1))}) {
        const QPointF d = at - centre;
        if (std::hypot(d.x(), d.y()) >= hole) return;
    }
    ink_ = ink;
}

void RingGauge::hideEvent(QHideEvent* e) {
    beneath_.drop();
    QWidget::hideEvent(e);
}

void RingGauge::paintEvent(QPaintEvent* e) {
    unpainted_ = false;
    ++paints_;
    const int w = width();
    const int h = height();
    const QRect dirty = e->rect();
    QPainter p(this);
    const int taken = beneath_.taken();
    const bool over_kept = beneath_.begin(p, e);
    // What lies beneath this frame is the kept picture: painted over it, or just taken.
    const bool beneath_kept = over_kept || beneath_.taken() != taken;
    p.setRenderHint(QPainter::Antialiasing);
    if (dirty.intersects(QRect(0, 0, w, 34))) {
        try {
            p.drawPixmap(14, 12, skelda::svg_pixmap(icon_, skelda::T.red, 18, 1.7));
        } catch (const std::out_of_range&) {
            // unknown icon: none drawn
        }
        p.setPen(QColor(QStringLiteral("#EDEBF0")));
        p.setFont(title_font_);
        p.drawText(QRectF(38, 8, w - 50, 26), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }

    const Ring r = ring_for(w, h);
    const double cx = w / 2.0;
    const QRectF outer(cx - r.side / 2.0, 42, r.side, r.side);
    const QRectF arc = outer.adjusted(r.stroke / 2, r.stroke / 2, -r.stroke / 2, -r.stroke / 2);

    const qreal dpr = devicePixelRatioF();
    if (!skelda::paint_cache::keeps(skelda::paint_cache::Kept::Parts)) {
        track_ = QImage();
        p.save();
        p.setPen(QPen(QColor(255, 255, 255, 22), r.stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(arc, 0, 5760);
        p.restore();
    } else if (track_.size() != size() * dpr || track_.devicePixelRatioF() != dpr) {
        track_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        track_.setDevicePixelRatio(dpr);
        track_.fill(Qt::transparent);
        QPainter t(&track_);
        t.setRenderHint(QPainter::Antialiasing);
        t.setPen(QPen(QColor(255, 255, 255, 22), r.stroke, Qt::SolidLine, Qt::RoundCap));
        t.drawArc(arc, 0, 5760);
    }
    if (!track_.isNull()) draw_part(p, track_, dirty & outer.toAlignedRect().adjusted(-2, -2, 2, 2));

    const int sweep = sweep_for(shown_);
    if (std::abs(sweep) > 4) {
        QColor glow = color_;
        glow.setAlpha(55);
        p.setPen(QPen(glow, r.stroke + 7, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(arc, 1440, sweep);
        p.setPen(QPen(color_, r.stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(arc, 1440, sweep);
    }

    if (centre_font_.pixelSize() != r.centre_px) centre_font_ = pfont(r.centre_px, QFont::Bold);
    find_ink(arc, r);
    // Over the same kept picture, the text's pixels are what they were when it was last drawn
    // there: the arc never reaches them. A frame that does not reach them leaves them anyway.
    if (!ink_.isEmpty() && !e->region().intersects(ink_)) {
        // nothing of the text to repaint
    } else if (over_kept && !ink_px_img_.isNull() && ink_taken_ == beneath_.taken()) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QRectF(ink_), ink_px_img_);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        ++text_paints_;
        p.setPen(QColor(QStringLiteral("#FFFFFF")));
        p.setFont(centre_font_);
        p.drawText(arc, Qt::AlignCenter, main_);
        ink_px_img_ = QImage();
        const qreal dpr = devicePixelRatioF();
        if (beneath_kept && !ink_.isEmpty() && e->region().contains(ink_) && dpr == std::floor(dpr)) {
            ink_px_img_ = beneath_.painted(p, ink_);
            ink_taken_ = beneath_.taken();
        }
    }

    const QRectF below(8, 42 + r.side + 8, w - 16, 22);
    if (dirty.intersects(below.toAlignedRect())) {
        p.setPen(QColor(skelda::T.muted));
        p.setFont(sub_font_);
        p.drawText(below, Qt::AlignHCenter | Qt::AlignTop, sub_);
    }
    p.end();
    beneath_.end();
}

}  // namespace lumbrel
#include "lumbrel/moc_ring_gauge.cpp"
