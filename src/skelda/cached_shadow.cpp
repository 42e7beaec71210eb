#include "skelda/cached_shadow.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <string_view>

namespace skelda {

void CachedDropShadow::draw(QPainter* painter) {
    if (blurRadius() <= 0 && offset().isNull()) {
        drawSource(painter);
        return;
    }
    // What the shaded widget looks like now, in device coordinates (as the plain effect takes it).
    QPoint at;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, PadToEffectiveBoundingRect);
    if (source.isNull()) return;
    const QImage pixels = source.toImage();
    Key key;
    key.source = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(pixels.constBits()), size_t(pixels.sizeInBytes())));
    key.size = source.size();
    key.at = at;
    key.dpr = source.devicePixelRatio();
    key.blur = blurRadius();
    key.offset = offset();
    key.color = color().rgba();

    auto put_kept = [&] {
        const QTransform keep = painter->worldTransform();
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(at, kept_);
        painter->setWorldTransform(keep);
    };
    const bool same = key == key_;
    if (same && !kept_.isNull()) return put_kept();
    ++blurs_;
    key_ = key;
    kept_ = QPixmap();
    if (!same) {
        // Seen for the first time: drawn as the plain effect draws it, nothing kept (most
        // shadows are drawn once, with their window).
        QGraphicsDropShadowEffect::draw(painter);
        return;
    }
    // Drawn again unchanged: the plain effect onto a transparent pixmap of the padded area,
    // kept. Its device coordinates land in the pixmap through the view transform (the effect
    // resets the world transform).
    QPixmap out(source.size());
    out.setDevicePixelRatio(source.devicePixelRatio());
    out.fill(Qt::transparent);
    const QSize logical = (QSizeF(source.size()) / source.devicePixelRatio()).toSize();
    QPainter p(&out);
    p.setWindow(QRect(at, logical));
    p.setViewport(QRect(QPoint(), logical));
    QGraphicsDropShadowEffect::draw(&p);
    p.end();
    kept_ = out;
    put_kept();
}

}  // namespace skelda
