#pragma once
// A drop shadow that keeps its rendering. A widget with a graphics effect is redrawn whole,
// shadow blur included, whenever anything near it repaints (an animated neighbour, a child).
// Drawn a second time with nothing changed (what it shades, its place on the device, the
// device pixel ratio, its own settings), this one keeps that rendering and copies it from then
// on; a shadow drawn once keeps nothing.
#include <QGraphicsDropShadowEffect>
#include <QPixmap>
#include <QPoint>

namespace skelda {

class CachedDropShadow : public QGraphicsDropShadowEffect {
public:
    explicit CachedDropShadow(QObject* parent = nullptr) : QGraphicsDropShadowEffect(parent) {}
    int blurs() const { return blurs_; }  // times the plain effect ran (blurred)

protected:
    void draw(QPainter* painter) override;

private:
    struct Key {
        quint64 source = 0;  // hash of the shaded pixels
        QSize size;
        QPoint at;
        qreal dpr = 0;
        qreal blur = 0;
        QPointF offset;
        QRgb color = 0;
        bool operator==(const Key& o) const {
            return source == o.source && size == o.size && at == o.at && dpr == o.dpr && blur == o.blur &&
                   offset == o.offset && color == o.color;
        }
    };
    QPixmap kept_;
    Key key_;
    int blurs_ = 0;
};

}  // namespace skelda
