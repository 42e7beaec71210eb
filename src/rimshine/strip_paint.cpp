// Strip painting: one colour wheel centred on the primary screen, turned by the phase, faded from
// the screen edge inward by presence times intensity.
//
// The picture is that of a conical gradient (colour i of four at i/4, colour 0 again at 1.0,
// start angle = phase) filled over the strip and then masked in place with a linear gradient of
// alphas across its thickness. Drawn that way it costs an arc tangent per pixel on every frame,
// about 30 frames a second over four screen-wide windows. Here the angles are worked out once
// per layout, one for each line across the strip: a strip is 30 px thin and lies far from the
// screen centre, so the angle moves by well under a degree across it (a colour step of one or
// two units). A frame is then one ramp look-up per line and one multiply per pixel; the ramp is
// made again only while the colours blend, the mask only while the opacity changes.
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "rimshine/edge_glow.h"

namespace rimshine {

namespace {

constexpr int kRamp = 4096;  // colour ramp entries around the wheel
constexpr double kTwoPi = 6.283185307179586;

// Premultiplied ARGB times alpha / 255, rounded as the raster engine does.
inline QRgb byte_mul(QRgb x, uint a) {
    uint t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

// A channel times alpha / 255 with the same rounding; in 16 bits, so the row loop vectorises.
inline uint8_t chan_mul(uint8_t x, uint16_t a) {
    const uint16_t t = uint16_t(x * a + 0x80u);
    return uint8_t((t + (t >> 8)) >> 8);
}

// Opacity factors of the mask from the screen edge (0.0) to the inner side (1.0).
constexpr double kMaskPos[4] = {0.0, 0.3, 0.65, 1.0};
constexpr double kMaskFactor[4] = {1.0, 0.5, 0.14, 0.0};

// Angle of a point seen from `centre`, counter-clockwise on screen from three o'clock, as a
// fraction of a turn in 16 bits.
uint16_t turn16(double x, double y, const QPoint& centre) {
    double turn = std::atan2(-(y - centre.y()), x - centre.x()) / kTwoPi;
    if (turn < 0) turn += 1.0;
    return uint16_t(uint32_t(turn * 65536.0) & 0xffffu);
}

bool across_rows(const QString& side) { return side == QLatin1String("top") || side == QLatin1String("bottom"); }

}  // namespace

std::array<int, 4> strip_mask_alphas(double presence, double intensity) {
    const double a = std::max(0.0, std::min(1.0, presence * intensity));
    std::array<int, 4> out{};
    for (int i = 0; i < 4; ++i) out[size_t(i)] = int(255.0 * a * kMaskFactor[i]);
    return out;
}

const std::vector<QRgb>& EdgeGlowController::ramp(const std::array<QRgb, 4>& cols) {
    if (!ramp_.empty() && cols == ramp_cols_) return ramp_;
    ramp_.resize(kRamp);
    constexpr int seg = kRamp / 4;
    for (int k = 0; k < kRamp; ++k) {
        const int s = k / seg;
        const int f = (k % seg) * 2 + 1;  // position inside the segment, in 1/(2 seg)
        const QRgb c0 = cols[size_t(s)], c1 = cols[size_t((s + 1) % 4)];
        auto mix = [f](int u, int v) { return (u * (2 * seg - f) + v * f + seg) / (2 * seg); };
        ramp_[size_t(k)] = qRgb(mix(qRed(c0), qRed(c1)), mix(qGreen(c0), qGreen(c1)), mix(qBlue(c0), qBlue(c1)));
    }
    ramp_cols_ = cols;
    return ramp_;
}

EdgeGlowController::StripCache& EdgeGlowController::cache_for(QWidget* w, const QString& side, const QPoint& centre) {
    StripCache* c = nullptr;
    for (auto& [key, cache] : caches_)
        if (key == w) c = &cache;
    if (!c) {
        caches_.emplace_back(w, StripCache{});
        c = &caches_.back().second;
    }
    const QRect r(w->x(), w->y(), w->width(), w->height());
    if (c->rect == r && c->centre == centre && c->side == side && !c->image.isNull()) return *c;
    c->rect = r;
    c->centre = centre;
    c->side = side;
    c->painted = false;
    c->mask_alpha = -1;
    const int W = std::max(1, r.width()), H = std::max(1, r.height());
    c->image = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    const bool rows = across_rows(side);
    const int lines = rows ? W : H;
    c->line_angle.resize(size_t(lines));
    c->line_color.resize(size_t(lines));
    for (int i = 0; i < lines; ++i)
        c->line_angle[size_t(i)] = rows ? turn16(i + 0.5, H / 2.0, centre) : turn16(W / 2.0, i + 0.5, centre);
    return *c;
}

void EdgeGlowController::_paint_strip(QWidget* w, const QString& side) {
    QPainter p(w);
    const QRect r = w->rect();
    const QPoint centre = _geom.center() - QPoint(w->x(), w->y());
    StripCache& c = cache_for(w, side, centre);
    const double a = std::max(0.0, std::min(1.0, _presence * _inten));
    std::array<QRgb, 4> cols{};
    for (size_t i = 0; i < 4; ++i) cols[i] = _cols[i].rgb() | 0xff000000u;
    if (!c.painted || c.phase != _phase || c.alpha != a || c.cols != cols) {
        const int W = c.image.width(), H = c.image.height();
        if (a <= 0.0) {
            c.image.fill(Qt::transparent);
        } else {
            const bool rows = across_rows(side);
            // Bottom and right strips (any side but top and left) fade from their far side.
            const bool from_far = !(side == QLatin1String("top") || side == QLatin1String("left"));
            if (c.mask_alpha != a) {
                const std::array<int, 4> stops = strip_mask_alphas(_presence, _inten);
                const int depth = rows ? H : W;
                c.mask.assign(size_t(depth), 0);
                for (int d = 0; d < depth; ++d) {
                    const double t = (d + 0.5) / depth;
                    int i = 0;
                    while (i < 2 && t > kMaskPos[i + 1]) ++i;
                    const double f = (t - kMaskPos[i]) / (kMaskPos[i + 1] - kMaskPos[i]);
                    const double v = stops[size_t(i)] + (stops[size_t(i + 1)] - stops[size_t(i)]) * f;
                    c.mask[size_t(from_far ? depth - 1 - d : d)] = uint(std::lround(v));
                }
                c.mask_alpha = a;
            }
            const std::vector<QRgb>& wheel = ramp(cols);
            const uint32_t off = uint32_t(_phase / 360.0 * 65536.0) & 0xffffu;
            const size_t lines = c.line_angle.size();
            for (size_t i = 0; i < lines; ++i)
                c.line_color[i] = wheel[((uint32_t(c.line_angle[i]) - off) & 0xffffu) >> 4];
            const QRgb* lc = c.line_color.data();
            const uint* mask = c.mask.data();
            for (int y = 0; y < H; ++y) {
                QRgb* out = reinterpret_cast<QRgb*>(c.image.scanLine(y));
                if (rows) {
                    const uint m = mask[y];
                    if (m == 0) {
                        std::fill(out, out + W, QRgb(0));
                        continue;
                    }
                    const uint8_t* src = reinterpret_cast<const uint8_t*>(lc);
                    uint8_t* dst = reinterpret_cast<uint8_t*>(out);
                    const uint16_t a16 = uint16_t(m);
                    for (int i = 0; i < 4 * W; ++i) dst[i] = chan_mul(src[i], a16);
                } else {
                    const QRgb col = lc[y];
                    for (int x = 0; x < W; ++x) out[x] = byte_mul(col, mask[x]);
                }
            }
        }
        c.painted = true;
        c.phase = _phase;
        c.alpha = a;
        c.cols = cols;
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r, c.image);
}

}  // namespace rimshine
