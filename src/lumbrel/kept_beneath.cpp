#include "lumbrel/kept_beneath.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "skelda/paint_cache.h"

namespace lumbrel {

void draw_part(QPainter& p, const QImage& img, const QRect& r) {
    const qreal dpr = img.devicePixelRatioF();
    if (dpr != std::floor(dpr)) {
        p.drawImage(QPointF(0, 0), img);  // no part in whole device pixels
        return;
    }
    const QRect part = r & QRect(QPoint(0, 0), img.size() / dpr);
    p.drawImage(QRectF(part), img, QRectF(part.x() * dpr, part.y() * dpr, part.width() * dpr, part.height() * dpr));
}

std::vector<int> KeptBeneath::place() const {
    std::vector<int> out{int(std::lround(w_->devicePixelRatioF() * 1000))};
    const QWidget* top = w_->window();
    for (const QWidget* a = w_; a; a = a->isWindow() ? nullptr : a->parentWidget()) {
        const QPoint at = a == top ? QPoint() : a->mapTo(top, QPoint());
        out.insert(out.end(), {at.x(), at.y(), a->width(), a->height()});
    }
    return out;
}

void KeptBeneath::set_opaque(bool on) {
    if (opaque_ == on) return;
    opaque_ = on;
    w_->setAttribute(Qt::WA_OpaquePaintEvent, on);
}

void KeptBeneath::update() { update(w_->rect()); }

void KeptBeneath::update(const QRect& r) {
    // Set before the request: the window decides then whether to paint beneath.
    set_opaque(fits() && skelda::paint_cache::keeps(skelda::paint_cache::Kept::Beneath));
    w_->update(r);
}

namespace {

// The window's picture this paint goes into, or none.
const QImage* window_image(QPainter& p, QWidget* w) {
    QPaintDevice* dev = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    QBackingStore* store = w->backingStore();
    const bool into_window = dev && store && dev == store->paintDevice() && dev->devType() == QInternal::Image;
    return into_window ? static_cast<const QImage*>(dev) : nullptr;
}

}  // namespace

bool KeptBeneath::begin(QPainter& p, const QPaintEvent* e) {
    if (!skelda::paint_cache::keeps(skelda::paint_cache::Kept::Beneath)) {
        if (valid_ || opaque_) drop();
        return false;
    }
    const bool into_window = window_image(p, w_) != nullptr;
    if (opaque_) {
        // Nothing was painted beneath this frame.
        if (!into_window || !fits()) stale_ = true;
        if (valid_) {
            // Only the part this frame repaints.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            draw_part(p, under_, e->rect());
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            if (!stale_) ++opaque_frames_;
        }
        return valid_ && !stale_;
    }
    if (!into_window || !(QRegion(w_->rect()) - e->region()).isEmpty()) return false;
    // The window has painted all that lies beneath: keep it.
    const QImage under = painted(p, w_->rect());
    if (under.isNull()) return false;
    under_ = under;
    place_ = place();
    valid_ = true;
    ++taken_;
    return false;
}

QImage KeptBeneath::painted(QPainter& p, const QRect& r) const {
    const QImage* img = window_image(p, w_);
    if (!img) return QImage();
    const QTransform& t = p.deviceTransform();
    if (t.type() > QTransform::TxScale) return QImage();
    const QRect src = t.mapRect(QRectF(r)).toAlignedRect();
    if (!img->rect().contains(src)) return QImage();
    QImage out = img->copy(src);
    out.setDevicePixelRatio(w_->devicePixelRatioF());
    return out;
}

void KeptBeneath::end() {
    set_opaque(false);
    if (stale_) {
        stale_ = false;
        valid_ = false;
        w_->update();  // see-through, with what lies beneath now
    }
}

void KeptBeneath::drop() {
    set_opaque(false);
    valid_ = false;
    under_ = QImage();
}

}  // namespace lumbrel
