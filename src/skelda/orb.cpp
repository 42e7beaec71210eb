#include "skelda/orb.h"
#include "skelda/paint_cache.h"
#include "skelda/shown_timer.h"
#include "skelda/style.h"

#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QPen>
#include <QRadialGradient>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace skelda {

const std::vector<std::pair<QString, QString>> Orb::LABELS = {
    {QStringLiteral("listening"), QStringLiteral("Listening…")},
    {QStringLiteral("speaking"), QStringLiteral("Speaking…")},
    {QStringLiteral("thinking"), QStringLiteral("Thinking…")},
    {QStringLiteral("standby"), QStringLiteral("Standby")},
    {QStringLiteral("idle"), QStringLiteral("Standby")},
    {QStringLiteral("muted"), QStringLiteral("Mic off")},
    {QStringLiteral("error"), QStringLiteral("Error")},
    {QStringLiteral("screenshare"), QStringLiteral("Watching…")},
    {QStringLiteral("hexaloom"), QStringLiteral("Building…")},
};

QString Orb::caption_of(const QString& s) {
    for (const auto& [k, v] : LABELS)
        if (k == s) return v;
    return QString();
}

Orb::Look Orb::look_of(const QString& s) {
    Look l;
    l.dim = s == QLatin1String("muted") || s == QLatin1String("idle") || s == QLatin1String("standby") ||
            s == QLatin1String("error");
    l.base = s == QLatin1String("muted") ? QColor(130, 130, 140) : QColor(255, 46, 67);
    if (s == QLatin1String("listening")) {
        l.speed = 1.0;
        l.amplitude = 0.35;
    } else if (s == QLatin1String("speaking")) {
        l.speed = 1.8;
        l.amplitude = 0.75;
    } else if (s == QLatin1String("thinking")) {
        l.speed = 2.4;
        l.amplitude = 0.5;
    } else {
        l.speed = 0.35;
        l.amplitude = 0.12;
    }
    return l;
}

namespace {

// The outline QPainter::drawRoundedRect fills, added to `path`.
void add_rounded(QPainterPath& path, const QRectF& r, double rad) {
    constexpr double K = 0.5522847498;  // the painter's quarter-circle control distance
    const double x1 = r.left(), x2 = r.right(), y1 = r.top(), y2 = r.bottom();
    path.moveTo(x1 + rad, y1);
    path.lineTo(x2 - rad, y1);
    path.cubicTo(x2 - (1 - K) * rad, y1, x2, y1 + (1 - K) * rad, x2, y1 + rad);
    path.lineTo(x2, y2 - rad);
    path.cubicTo(x2, y2 - (1 - K) * rad, x2 - (1 - K) * rad, y2, x2 - rad, y2);
    path.lineTo(x1 + rad, y2);
    path.cubicTo(x1 + (1 - K) * rad, y2, x1, y2 - (1 - K) * rad, x1, y2 - rad);
    path.lineTo(x1, y1 + rad);
    path.cubicTo(x1, y1 + (1 - K) * rad, x1 + (1 - K) * rad, y1, x1 + rad, y1);
    path.closeSubpath();
}

// The painter's own `BYTE_MUL`: each channel of `x` times `a` / 255, rounded as it rounds.
inline QRgb byte_mul(QRgb x, uint a) {
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

}  // namespace

QRgb Orb::_painter_colour(const QColor& c) {
    const auto it = premultiplied_.find(c.rgba());
    if (it != premultiplied_.end()) return it->second;
    // One pixel filled whole over transparent holds the premultiplied colour the painter blends.
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    {
        QPainter p(&one);
        p.fillRect(QRect(0, 0, 1, 1), c);
    }
    const QRgb v = reinterpret_cast<const QRgb*>(one.constScanLine(0))[0];
    premultiplied_.emplace(c.rgba(), v);
    return v;
}

const Orb::ArcMask& Orb::_arc_mask(int pass, int arc, int start16, int span16, const QRectF& box, double pw) {
    if (arcs_size_ != size()) {
        arcs_.clear();
        arcs_size_ = size();
    }
    // A whole turn further on is the same stroke.
    const quint64 key = (quint64(pass) << 40) | (quint64(arc) << 32) | quint32((start16 % 5760 + 5760) % 5760);
    if (const ArcMask* kept = arcs_.find(key)) return *kept;
    ++arc_misses_;
    // Drawn in opaque white over transparent, at a whole number of pixels from where the orb
    // draws it, each pixel's alpha is the coverage the painter blends with.
    // Where the stroke can reach: the arc's ends and the circle's extremes it passes, and half
    // the pen (with its antialiasing) around them.
    const double rx = box.width() / 2, ry = box.height() / 2, cx = box.center().x(), cy = box.center().y();
    const double a0 = start16 / 16.0, a1 = (start16 + span16) / 16.0;
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    auto take = [&](double deg) {
        const double rad = qDegreesToRadians(deg);
        const double x = cx + rx * std::cos(rad), y = cy - ry * std::sin(rad);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    };
    take(a0);
    take(a1);
    for (double q = std::ceil(std::min(a0, a1) / 90) * 90; q <= std::max(a0, a1); q += 90) take(q);
    const int reach = int(std::ceil(pw / 2)) + 3;
    const QRect area = QRect(QPoint(int(std::floor(x0)) - reach, int(std::floor(y0)) - reach),
                             QPoint(int(std::ceil(x1)) + reach, int(std::ceil(y1)) + reach)) &
                       box.toAlignedRect().adjusted(-reach, -reach, reach, reach);
    if (arc_scratch_.width() < area.width() || arc_scratch_.height() < area.height())
        arc_scratch_ = QImage(box.toAlignedRect().adjusted(-reach, -reach, reach, reach).size(),
                              QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < area.height(); ++y)
        std::memset(arc_scratch_.scanLine(y), 0, size_t(area.width()) * 4);
    {
        QPainter p(&arc_scratch_);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-area.x(), -area.y());
        QPen pen(QColor(255, 255, 255), pw);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(box, start16, span16);
    }
    ArcMask mask;
    for (int y = 0; y < area.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(arc_scratch_.constScanLine(y));
        int x = 0;
        while (x < area.width()) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < area.width() && qAlpha(line[x]) != 0) mask.cover.push_back(uchar(qAlpha(line[x++])));
            mask.runs.push_back({qint16(y + area.y()), qint16(x0 + area.x()), qint16(x - x0)});
        }
    }
    mask.runs.shrink_to_fit();
    mask.cover.shrink_to_fit();
    return arcs_.add(key, std::move(mask));
}

Orb::Orb(int size) : QWidget(nullptr) {
    setMinimumSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background:transparent;"));
    setToolTip(QStringLiteral("Tap to talk / mute"));
    auto* timer = new QTimer(this);
    timer->setInterval(40);
    connect(timer, &QTimer::timeout, this, &Orb::_tick);
    new ShownTimer(timer, this);
}

void Orb::set_state(const QString& s) { state = caption_of(s).isNull() ? QStringLiteral("idle") : s; }

void Orb::set_energy(double e) {
    const double v = e / 90.0;
    _e = v < 1.0 ? v : 1.0;  // NaN fails the test and counts as full
}

void Orb::_tick() {
    _t += 0.04;
    if (!isVisible()) return;
    // Only the orb changes: with what lies beneath kept, the window need not paint it again.
    if (over_parent_ && under_valid_ && paint_cache::keeps(paint_cache::Kept::Beneath)) _set_opaque(true);
    update();
}

void Orb::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
}

std::vector<QRectF> Orb::bar_rects() const {
    const double W = width(), H = height();
    const double s = std::min(W, H);
    const double cx = W / 2, cy = H / 2;
    const double R = s / 2 - 4;
    const double rc = 0.64 * R;
    const Look look = look_of(state);
    const int n = 15;
    const double bw = 0.018 * s, g = 0.016 * s;
    const double total = n * bw + (n - 1) * g;
    const double x0 = cx - total / 2;
    std::vector<QRectF> out;
    for (int i = 0; i < n; ++i) {
        const double env = std::sin(M_PI * (i + 0.5) / n);
        double h = (0.12 + env * (look.amplitude + 0.6 * _e) * (0.55 + 0.45 * std::sin(6 * _t + 0.9 * i))) * rc * 1.2;
        h = std::max(h, 0.02 * s);
        out.emplace_back(x0 + i * (bw + g), cy - 0.18 * rc - h / 2, bw, h);
    }
    return out;
}

void Orb::set_opaque_over_parent(bool on) {
    over_parent_ = on;
    under_valid_ = false;
    under_ = QImage();
    _set_opaque(false);
    if (watched_ != parentWidget()) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = on ? parentWidget() : nullptr;
        if (watched_) watched_->installEventFilter(this);
    }
    update();
}

void Orb::_set_opaque(bool on) {
    if (opaque_now_ == on) return;
    opaque_now_ = on;
    setAttribute(Qt::WA_OpaquePaintEvent, on);
}

void Orb::beneath_changes() {
    under_valid_ = false;
    last_paint_opaque_ = false;
    _set_opaque(false);
}

bool Orb::eventFilter(QObject* o, QEvent* e) {
    // The parent paints after a frame of the orb's own, which the window may have left out of that
    // paint: what lies beneath may have changed. Painted again see-through, the orb shows it.
    if (e->type() == QEvent::Paint && last_paint_opaque_) {
        under_valid_ = false;
        last_paint_opaque_ = false;
        update();
    } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Hide) {
        under_valid_ = false;
    }
    return QWidget::eventFilter(o, e);
}

void Orb::moveEvent(QMoveEvent* e) {
    beneath_changes();
    QWidget::moveEvent(e);
}

void Orb::resizeEvent(QResizeEvent* e) {
    beneath_changes();
    QWidget::resizeEvent(e);
}

void Orb::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    last_paint_opaque_ = opaque_now_;
    if (opaque_now_) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, under_);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (over_parent_ && paint_cache::keeps(paint_cache::Kept::Beneath)) {
        // Painted see-through over a window's buffer: what lies beneath is there now, whole when
        // the pass repaints all of the orb. Kept for the orb's own frames.
        under_valid_ = false;
        QPaintDevice* dev = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
        if (dev && dev->devType() == QInternal::Image && (QRegion(rect()) - e->region()).isEmpty()) {
            const auto* img = static_cast<const QImage*>(dev);
            const QRect src = p.deviceTransform().mapRect(QRectF(rect())).toAlignedRect();
            if (img->rect().contains(src) && p.deviceTransform().isAffine() &&
                p.deviceTransform().type() <= QTransform::TxScale) {
                if (under_.size() == src.size() && under_.format() == img->format()) {
                    // Into the same buffer: a new one each time costs fresh pages.
                    const int bytes = src.width() * img->depth() / 8, x0 = src.x() * img->depth() / 8;
                    for (int y = 0; y < src.height(); ++y)
                        std::memcpy(under_.scanLine(y), img->constScanLine(src.y() + y) + x0, size_t(bytes));
                } else {
                    under_ = img->copy(src);
                }
                under_.setDevicePixelRatio(devicePixelRatioF());
                under_valid_ = under_.size() == (QSizeF(size()) * devicePixelRatioF()).toSize();
            }
        }
    }
    p.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    const double s = std::min(W, H);
    const double cx = W / 2, cy = H / 2;
    const double R = s / 2 - 4;
    const Look look = look_of(state);
    const double t = _t * look.speed;

    // Tick ring. Where no pixel is touched by two ticks (they are more than a pixel's diagonal
    // apart at their inner ends), the same lines go in one call for each of their eighteen
    // colours; a small orb draws them one by one.
    const double k = look.dim ? 0.5 : 1.0;
    auto tick_colour = [&](int i) {
        QColor c = look.base;
        c.setAlphaF(std::clamp(k * (0.25 + 0.55 * (i % 18) / 18.0), 0.0, 1.0));
        return c;
    };
    if (2 * (R - 5.8) * std::sin(2 * M_PI / 180) - 1.6 > 1.5) {
        QTransform m;
        m.translate(cx, cy);
        m.rotate(10 * t);
        QLineF ticks[18][5];
        for (int i = 0; i < 90; ++i) {
            const double L = i % 6 == 0 ? 5 : 3;
            ticks[i % 18][i / 18] = m.map(QLineF(QPointF(R, 0), QPointF(R - L, 0)));
            m.rotate(4);
        }
        for (int c = 0; c < 18; ++c) {
            p.setPen(QPen(tick_colour(c), 1.6));
            p.drawLines(ticks[c], 5);
        }
    } else {
        p.save();
        p.translate(cx, cy);
        p.rotate(10 * t);
        for (int i = 0; i < 90; ++i) {
            p.setPen(QPen(tick_colour(i), 1.6));
            const double L = i % 6 == 0 ? 5 : 3;
            p.drawLine(QPointF(R, 0), QPointF(R - L, 0));
            p.rotate(4);
        }
        p.restore();
    }

    // Arcs: two wide faint passes under a narrow opaque one.
    const double r = 0.8 * R;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    const std::pair<double, int> passes[] = {{0.075 * s, 40}, {0.05 * s, 90}, {0.028 * s, 255}};
    const std::pair<double, double> arcs[] = {{20, 140}, {190, 95}, {310, 40}};
    // Kept strokes are laid straight into the window's buffer: at one device pixel to a pixel,
    // with the whole orb in this paint and nothing else clipping it.
    QImage* buffer = nullptr;
    QPoint at;
    if (arcs_state_ != state) {
        arcs_state_ = state;
        arc_frames_ = arc_misses_ = 0;
        // Kept only where a turn's starts (a frame moves them 40 ms x 40 degrees a second x the
        // speed) fit in the cache, so that they come round again.
        arcs_pay_ = 9 * 360.0 / (0.04 * 40 * look.speed) <= paint_cache::ArcStrokes::BOUND;
        if (!arcs_pay_) arcs_.clear();
    }
    if (keep_arcs && arcs_pay_ && paint_cache::keeps(paint_cache::Kept::ArcStrokes)) {
        QPaintDevice* dev = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
        const QTransform& m = p.deviceTransform();
        if (dev && dev->devType() == QInternal::Image && m.type() <= QTransform::TxTranslate &&
            m.dx() == std::floor(m.dx()) && m.dy() == std::floor(m.dy()) && (QRegion(rect()) - e->region()).isEmpty()) {
            auto* img = static_cast<QImage*>(dev);
            at = QPoint(int(m.dx()), int(m.dy()));
            const QRegion clip = p.paintEngine()->systemClip();
            const bool unclipped = clip.isEmpty() || (QRegion(rect().translated(at)) - clip).isEmpty();
            if ((img->format() == QImage::Format_RGB32 || img->format() == QImage::Format_ARGB32_Premultiplied) &&
                img->rect().contains(rect().translated(at)) && unclipped)
                buffer = img;
        }
    }
    int pass = 0;
    for (const auto& [pw, alpha0] : passes) {
        QColor c = look.base;
        c.setAlpha(look.dim ? alpha0 / 2 : alpha0);
        QPen pen(c, pw);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRgb colour = buffer ? _painter_colour(c) : 0;
        const uint keep = 255 - qAlpha(colour);
        for (int a = 0; a < 3; ++a) {
            const double d = a == 1 ? -1 : 1;
            const double start = arcs[a].first + 40 * t * d;
            if (!buffer) {
                p.drawArc(box, int(start * 16), int(arcs[a].second * 16));
                continue;
            }
            // The painter's source-over of its colour at each pixel's coverage.
            const ArcMask& mask = _arc_mask(pass, a, int(start * 16), int(arcs[a].second * 16), box, pw);
            const uchar* cover = mask.cover.data();
            for (const ArcRun& run : mask.runs) {
                QRgb* line = reinterpret_cast<QRgb*>(buffer->scanLine(run.y + at.y())) + run.x + at.x();
                for (int i = 0; i < run.n; ++i) {
                    const uint k = *cover++;
                    if (k == 255 && keep == 0) {
                        line[i] = colour;
                    } else {
                        const QRgb src = k == 255 ? colour : byte_mul(colour, k);
                        line[i] = src + byte_mul(line[i], 255 - qAlpha(src));
                    }
                }
            }
        }
        ++pass;
    }
    // A state whose starts do not come round again is drawn as it was.
    if (buffer && ++arc_frames_ == 400 && arc_misses_ * 4 > 400 * 9 * 3) {
        arcs_pay_ = false;
        arcs_.clear();
    }

    // Core disc: the same for a size and look, kept as a picture. Nothing of the ring or the
    // arcs reaches in so far, so it may be laid down in one piece.
    const double rc = 0.64 * R;
    const qreal dpr = devicePixelRatioF();
    const DiscKey key{width(), height(), dpr, look.dim, look.base.rgba()};
    // With nothing kept, the picture is made for this paint alone: the disc blends as it does
    // from the kept one.
    const bool keep_parts = paint_cache::keeps(paint_cache::Kept::Parts);
    if (disc_.isNull() || !(key == disc_key_)) {
        disc_ = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        disc_.setDevicePixelRatio(dpr);
        disc_.fill(Qt::transparent);
        QPainter d(&disc_);
        d.setRenderHint(QPainter::Antialiasing);
        QRadialGradient core(QPointF(cx, cy), rc);
        core.setColorAt(0, QColor(60, 10, 22, 175));
        core.setColorAt(1, QColor(18, 5, 10, 150));
        QColor rim = look.base;
        rim.setAlpha(look.dim ? 60 : 120);
        d.setPen(QPen(rim, 1.4));
        d.setBrush(QBrush(core));
        d.drawEllipse(QPointF(cx, cy), rc, rc);
        disc_key_ = key;
    }
    const double reach = rc + 2;  // the rim's pen and its antialiasing
    const QRectF disc_box(cx - reach, cy - reach, 2 * reach, 2 * reach);
    p.drawImage(disc_box, disc_, QRectF(disc_box.topLeft() * dpr, disc_box.size() * dpr));
    if (!keep_parts) disc_ = QImage();

    // Level bars, apart from each other: one fill of the outlines the painter makes for a
    // rounded rectangle.
    QColor bar = look.base;
    bar.setAlpha(look.dim ? 120 : 230);
    const double bw = 0.018 * s;
    QPainterPath bars;
    for (const QRectF& rect : bar_rects()) add_rounded(bars, rect, bw / 2);
    p.fillPath(bars, bar);

    // Caption: the text drawn once over a transparent picture, laid down a whole number of
    // device pixels from where it was drawn, blends as the text itself.
    const int pt = std::max(9, int(s * 0.062));
    if (caption_pt_ != pt) {
        caption_pt_ = pt;
        caption_font_ = QFont(QStringLiteral("Poppins"));
        caption_font_.setPointSize(pt);
        caption_font_.setWeight(QFont::DemiBold);
    }
    const QColor ink(look.dim ? QStringLiteral("#C9C6CF") : QStringLiteral("#FFFFFF"));
    const QRectF cap_box(cx - rc, cy + 0.3 * rc, 2 * rc, 0.35 * rc);
    const QString caption = caption_of(state);
    if (!keep_parts || !text_keeps_in_layers()) {
        caption_ = QImage();
        p.setPen(ink);
        p.setFont(caption_font_);
        p.drawText(cap_box, Qt::AlignCenter, caption);
    } else {
        const CaptionKey ck{caption, pt, ink.rgba(), dpr, cap_box};
        if (caption_.isNull() || !(ck == caption_key_)) {
            // Room round the box for what a glyph's ink and antialiasing reach past it.
            const QRect area = cap_box.toAlignedRect().adjusted(-pt, -pt, pt, pt);
            caption_at_ = area.topLeft();
            caption_ = QImage((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            caption_.setDevicePixelRatio(dpr);
            caption_.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
            caption_.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
            caption_.fill(Qt::transparent);
            QPainter c(&caption_);
            c.setRenderHint(QPainter::Antialiasing);
            c.setPen(ink);
            c.setFont(caption_font_);
            c.drawText(cap_box.translated(-QPointF(caption_at_)), Qt::AlignCenter, caption);
            caption_key_ = ck;
        }
        p.drawImage(QPointF(caption_at_), caption_);
    }
    p.end();
    // Other changes find the orb see-through again, and the window paints beneath it.
    _set_opaque(false);
}

}  // namespace skelda
#include "skelda/moc_orb.cpp"
