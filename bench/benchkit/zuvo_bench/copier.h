#pragma once
// A floor's painter: an opaque (or see-through) child that repaints the asked part of itself by
// one copy of a picture made once, the least any painting of that area can cost. Header-only,
// Qt Widgets only (the bare baselines link nothing of the project).
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace zuvo_bench {

class Copier : public QWidget {
public:
    // Repainted every `interval_ms` (the whole child, or `area` of it) when above 0; otherwise
    // only when asked (update()).
    Copier(QWidget* parent, const QRect& geometry, QColor colour, int interval_ms = 0, QRect area = {})
        : QWidget(parent), area_(area) {
        if (colour.alpha() == 255) setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(geometry);
        picture_ = QImage(geometry.size(), colour.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        picture_.fill(colour);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { area_.isEmpty() ? update() : update(area_); });
        if (interval_ms > 0) timer_.start(interval_ms);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(e->rect(), picture_, e->rect());
    }

private:
    QRect area_;
    QImage picture_;
    QTimer timer_;
};

}  // namespace zuvo_bench
