#include "skelda/style.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QtWidgets/private/qpixmapfilter_p.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

#include "zuvo/kept_file.h"
#include "skelda/icons.h"
#include "skelda/paint_cache.h"
#include "skelda/theme.h"
#include "zuvo/files.h"

namespace skelda {

namespace {

struct Kind {
    const char* top;
    const char* middle;  // null when the gradient has two stops
    const char* bottom;
    const char* hover_top;
    const char* hover_middle;
    const char* hover_bottom;
    const char* border;
    const char* text;
};

const Kind PRIMARY{"#FF6E80", "#F2334C", "#C7132E", "#FF8392", "#FF4560", "#D91A36",
                   "border:1px solid rgba(255,255,255,0.30);border-top:1px solid rgba(255,255,255,0.60);"
                   "border-bottom:3px solid #6E0A1A;",
                   "#FFFFFF"};
const Kind ACTIVE{"rgba(255,70,92,0.60)", nullptr, "rgba(150,14,34,0.50)", "rgba(255,90,110,0.72)", nullptr,
                  "rgba(170,18,40,0.58)",
                  "border:1px solid rgba(255,90,110,0.75);border-top:1px solid rgba(255,175,185,0.80);"
                  "border-bottom:3px solid #4A0714;",
                  "#FFFFFF"};
const Kind DANGER{"rgba(255,46,67,0.24)", nullptr, "rgba(110,10,24,0.40)", "rgba(255,60,80,0.40)", nullptr,
                  "rgba(130,12,28,0.50)",
                  "border:1px solid rgba(255,70,90,0.55);border-top:1px solid rgba(255,140,150,0.60);"
                  "border-bottom:3px solid #35060F;",
                  "#FF8A98"};
const Kind GHOST{"rgba(255,255,255,0.14)", nullptr, "rgba(255,255,255,0.04)", "rgba(255,70,92,0.32)", nullptr,
                 "rgba(255,255,255,0.07)",
                 "border:1px solid rgba(255,255,255,0.13);border-top:1px solid rgba(255,255,255,0.32);"
                 "border-bottom:3px solid rgba(0,0,0,0.78);",
                 "#EDEBF0"};

const Kind& kind_of(const QString& kind) {
    if (kind == QLatin1String("primary")) return PRIMARY;
    if (kind == QLatin1String("active")) return ACTIVE;
    if (kind == QLatin1String("danger")) return DANGER;
    return GHOST;
}

QString gradient(const char* top, const char* middle, const char* bottom) {
    QString g = QStringLiteral("qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 ") + QLatin1String(top) + QLatin1Char(',');
    if (middle) g += QStringLiteral("stop:0.5 ") + QLatin1String(middle) + QLatin1Char(',');
    g += QStringLiteral("stop:1 ") + QLatin1String(bottom) + QLatin1Char(')');
    return g;
}

// ---- shadows kept across starts ----
// A shadow follows from its widget's picture, colour, blur, offset and pixel ratio alone. Those
// drawn first at a start (the window's first paint) are kept in the user's cache folder in one
// file and read back at the next start instead of being blurred again; the file holds only what
// that start drew, so shadows of pictures no longer painted leave it. A file that fails its check
// is ignored and written anew.

struct ShadowKey {
    quint64 hash = 0;  // of the widget's picture
    qint32 w = 0, h = 0;
    double dpr = 0;
    quint32 rgba = 0;
    double blur = 0, dx = 0, dy = 0;
    bool operator==(const ShadowKey& o) const {
        return hash == o.hash && w == o.w && h == o.h && dpr == o.dpr && rgba == o.rgba && blur == o.blur &&
               dx == o.dx && dy == o.dy;
    }
};

// A shadow as a kept shadow holds it: where it lies from the effect's corner, and its pixels
// whole or as indices into at most 256 of them.
struct Blur {
    QPointF at;
    QImage whole;
    QImage index;
    std::vector<QRgb> pixels;
};

constexpr char BOOK_MAGIC[8] = {'Z', 'S', 'H', 'D', 'W', '0', '0', '1'};
constexpr int BOOK_MAX_SIDE = 16384;
constexpr qint64 BOOK_MAX_BYTES = qint64(64) << 20;

using zuvo::kept::check_of;
using zuvo::kept::put;
using zuvo::kept::Reader;

class ShadowBook {
public:
    static ShadowBook& get() {
        static ShadowBook book;
        return book;
    }

    // The kept shadow for `key`, from the file read at the first look.
    bool find(const ShadowKey& key, Blur* out) {
        if (closed_) return false;
        if (!loaded_) load();
        for (const auto& [k, b] : on_disk_)
            if (k == key) {
                *out = b;
                remember(key, b, false);
                ++read;
                return true;
            }
        return false;
    }

    // A shadow just blurred; written to the file soon after, with the others of this start.
    void add(const ShadowKey& key, const Blur& b) {
        ++blurred;
        remember(key, b, true);
    }

    // Starts reading the file on a thread of its own; the first look takes what it read.
    void read_ahead() {
        if (loaded_ || closed_ || ahead_.valid()) return;
        const QString path = file();
        if (path.isEmpty() || !QFile::exists(path)) return;
        ahead_ = std::async(std::launch::async, [path] { return read_file(path); }).share();
    }

    // As at a new start: what was read and drawn is dropped, the file is read again at the next look.
    void forget() {
        if (ahead_.valid()) ahead_.wait();
        ahead_ = {};
        on_disk_.clear();
        used_.clear();
        loaded_ = closed_ = dirty_ = posted_ = false;
    }

    // Writes what this start drew when any of it was blurred here, and keeps nothing more.
    void save() {
        if (closed_) return;
        closed_ = true;
        if (dirty_) {
            const QString path = file();
            if (!path.isEmpty() && QDir().mkpath(QFileInfo(path).absolutePath()))
                zuvo::write_file_atomic(path, bytes());
        }
        dirty_ = false;
        on_disk_.clear();
        used_.clear();
    }

    int blurred = 0, read = 0;

private:
    static QString file() { return paint_cache::file(paint_cache::Kept::Shadows, QStringLiteral("shadows/kept.bin")); }

    // Kept for the file until the end of the paint that drew the first shadow; later shadows
    // (a widget that changed while in use) are not what a start draws.
    void remember(const ShadowKey& key, const Blur& b, bool fresh) {
        if (closed_) return;
        if (!posted_) {
            posted_ = true;
            // Once the frame is flushed, as the window's own work after its first paint.
            if (QCoreApplication* app = QCoreApplication::instance())
                QTimer::singleShot(0, app, [] { ShadowBook::get().save(); });
        }
        dirty_ = dirty_ || fresh;
        for (const auto& u : used_)
            if (u.first == key) return;
        used_.emplace_back(key, b);
    }

    QByteArray bytes() const {
        QByteArray out;
        out.append(BOOK_MAGIC, sizeof BOOK_MAGIC);
        put<quint32>(out, quint32(used_.size()));
        for (const auto& [k, b] : used_) {
            put(out, k.hash), put(out, k.w), put(out, k.h), put(out, k.dpr), put(out, k.rgba);
            put(out, k.blur), put(out, k.dx), put(out, k.dy);
            put(out, b.at.x()), put(out, b.at.y());
            const bool indexed = !b.index.isNull();
            const QImage& img = indexed ? b.index : b.whole;
            put<qint32>(out, indexed ? 0 : 1);
            put<qint32>(out, img.width()), put<qint32>(out, img.height()), put<double>(out, img.devicePixelRatio());
            put<quint32>(out, quint32(b.pixels.size()));
            for (QRgb c : b.pixels) put<quint32>(out, c);
            const int row = indexed ? img.width() : img.width() * 4;
            for (int y = 0; y < img.height(); ++y) out.append(reinterpret_cast<const char*>(img.constScanLine(y)), row);
        }
        put<quint64>(out, check_of(out.constData(), out.size()));
        return out;
    }

    using Entries = std::vector<std::pair<ShadowKey, Blur>>;

    void load() {
        loaded_ = true;
        if (ahead_.valid()) {
            on_disk_ = ahead_.get();
            ahead_ = {};
            return;
        }
        on_disk_ = read_file(file());
    }

    // The shadows in the file at `path`: none when it is missing, damaged or not ours. Touches
    // nothing of the book: it may run on a thread of its own.
    static Entries read_file(const QString& path) {
        if (path.isEmpty()) return {};
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const qint64 size = f.size();
        if (size < qint64(sizeof BOOK_MAGIC) + 12 || size > BOOK_MAX_BYTES) return {};
        const uchar* mapped = f.map(0, size);
        QByteArray read_all;
        if (!mapped) {
            read_all = f.readAll();
            mapped = reinterpret_cast<const uchar*>(read_all.constData());
        }
        const char* p = reinterpret_cast<const char*>(mapped);
        Reader in{p, 0};
        if (!zuvo::kept::open_checked(p, size, BOOK_MAGIC, &in)) return {};
        const qsizetype body = in.n;
        quint32 n = 0;
        if (!in.take(&n) || n > 4096) return {};
        Entries entries;
        for (quint32 i = 0; i < n; ++i) {
            ShadowKey k;
            Blur b;
            double ax = 0, ay = 0, idpr = 0;
            qint32 kind = 0, w = 0, h = 0;
            quint32 np = 0;
            if (!in.take(&k.hash) || !in.take(&k.w) || !in.take(&k.h) || !in.take(&k.dpr) || !in.take(&k.rgba) ||
                !in.take(&k.blur) || !in.take(&k.dx) || !in.take(&k.dy) || !in.take(&ax) || !in.take(&ay) ||
                !in.take(&kind) || !in.take(&w) || !in.take(&h) || !in.take(&idpr) || !in.take(&np))
                return {};
            if ((kind != 0 && kind != 1) || w <= 0 || h <= 0 || w > BOOK_MAX_SIDE || h > BOOK_MAX_SIDE ||
                !(idpr > 0 && idpr < 100) || np > 256 || (kind == 1 && np != 0) || (kind == 0 && np == 0))
                return {};
            b.at = QPointF(ax, ay);
            for (quint32 j = 0; j < np; ++j) {
                quint32 c = 0;
                if (!in.take(&c)) return {};
                b.pixels.push_back(c);
            }
            const qsizetype row = kind == 0 ? qsizetype(w) : qsizetype(w) * 4;
            if (body - in.at < row * h) return {};
            QImage img(w, h, kind == 0 ? QImage::Format_Grayscale8 : QImage::Format_ARGB32_Premultiplied);
            if (img.isNull()) return {};
            for (int y = 0; y < h; ++y, in.at += row) std::memcpy(img.scanLine(y), p + in.at, size_t(row));
            if (kind == 0) {
                // Every index names one of the pixels.
                for (int y = 0; y < h; ++y) {
                    const uchar* line = img.constScanLine(y);
                    for (int x = 0; x < w; ++x)
                        if (line[x] >= np) return {};
                }
            }
            img.setDevicePixelRatio(idpr);
            (kind == 0 ? b.index : b.whole) = std::move(img);
            entries.emplace_back(k, std::move(b));
        }
        if (in.at != body) return {};
        return entries;
    }

    bool loaded_ = false;
    bool closed_ = false;  // written once: nothing more is kept for the file
    bool dirty_ = false;
    bool posted_ = false;  // the save after the paint
    std::shared_future<Entries> ahead_;  // the file being read on a thread of its own
    Entries on_disk_;
    Entries used_;
};

// Takes the first picture drawn through it and ignores the rest: the shadow the stock filter lays
// down before it draws the widget over it.
class FirstImage : public QPaintDevice {
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF& r, const QImage& img, const QRectF&, Qt::ImageConversionFlags) override {
            if (!taken) image = img, at = r.topLeft(), taken = true;
        }
        Type type() const override { return QPaintEngine::User; }
        QImage image;
        QPointF at;
        bool taken = false;
    };

public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    QImage& image() const { return engine_.image; }
    QPointF at() const { return engine_.at; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
        case PdmWidthMM:
        case PdmHeightMM:
        case PdmNumColors:
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 96;
        }
    }

private:
    mutable Engine engine_;
};

// A drop shadow blurred again only when its widget's picture changes. The stock effect blurs it
// on every paint that touches it, also when only what lies beneath changed (an animation near
// by). Drawn as the stock effect draws it: the widget's picture made as the effect's source makes
// it and blurred by the effect's own filter, so the pixels are the same. The picture is kept
// nowhere (the stock source keeps its last one in the pixmap cache): a fingerprint of it tells
// whether the shadow must be blurred again.
//
// The shadow is one colour at many strengths: at most 256 different pixels. It is kept as one
// byte a pixel, an index into those pixels, and laid out again, only where a paint reaches,
// just before it is drawn.
class KeptShadow : public QGraphicsDropShadowEffect {
public:
    explicit KeptShadow(QWidget* w) : QGraphicsDropShadowEffect(w), widget_(w) {}

protected:
    void draw(QPainter* painter) override {
        if (blurRadius() <= 0 && offset().isNull()) {
            drawSource(painter);
            return;
        }
        // A paint that reaches only around the widget (what lies beneath its shadow changed)
        // needs the shadow alone: the widget's picture lies within the widget, outside the paint.
        const QRect own = sourceBoundingRect(Qt::DeviceCoordinates).toAlignedRect();
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QRect own_px = QRectF(QPointF(own.topLeft()) * dpr, QSizeF(own.size()) * dpr).toAlignedRect();
        const QRegion clip = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
        const bool around_only = !clip.isEmpty() && !clip.intersects(own) && !clip.intersects(own_px);
        const bool kept = !shadow_.isNull() || !index_.isNull();
        if (around_only && kept && own == own_ && color() == color_ && blurRadius() == blur_ && offset() == offset_) {
            paint(painter, at_, nullptr, clip);
            return;
        }
        QPoint at;
        const QPixmap pm = picture(painter, &at);
        if (pm.isNull()) return;
        const Print print = print_of(pm);
        own_ = own;
        at_ = at;
        if (!kept || !(print == print_) || color() != color_ || blurRadius() != blur_ || offset() != offset_) {
            const ShadowKey key{print.hash,     print.size.width(), print.size.height(), print.dpr,
                                color().rgba(), blurRadius(),       offset().x(),        offset().y()};
            Blur b;
            if (ShadowBook::get().find(key, &b)) {
                shadow_ = std::move(b.whole);
                index_ = std::move(b.index);
                pixels_ = std::move(b.pixels);
                shadow_at_ = b.at;
            } else {
                QPixmapDropShadowFilter filter;
                filter.setColor(color());
                filter.setBlurRadius(blurRadius());
                filter.setOffset(offset());
                FirstImage first;
                QPainter rec(&first);
                filter.draw(&rec, at, pm);  // the stock drawing, recorded
                rec.end();
                keep(first.image());
                shadow_at_ = first.at() - QPointF(at);
                ShadowBook::get().add(key, Blur{shadow_at_, shadow_, index_, pixels_});
            }
            color_ = color();
            blur_ = blurRadius();
            offset_ = offset();
            print_ = print;
        }
        paint(painter, at, &pm, clip);
    }

private:
    // The widget's picture on a transparent ground, padded to the effect's reach, in device
    // pixels, and where it lies: what the effect's source makes for this mode and system.
    QPixmap picture(QPainter* painter, QPoint* at) const {
        const QTransform& t = painter->worldTransform();
        const QRectF source = t.mapRect(QRectF(widget_->rect()));
        const QRect effect = boundingRectFor(source).toAlignedRect();
        *at = effect.topLeft();
        const QPoint offset = t.map(QPoint()) - effect.topLeft();
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm(effect.size() * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        widget_->render(&pm, offset, QRegion(), QWidget::DrawChildren);
        return pm;
    }

    struct Print {
        QSize size;
        qreal dpr = 0;
        quint64 hash = 0;
        bool operator==(const Print& o) const { return size == o.size && dpr == o.dpr && hash == o.hash; }
    };
    static Print print_of(const QPixmap& pm) {
        const QImage img = pm.toImage();
        return {img.size(), img.devicePixelRatio(),
                check_of(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes())};
    }

    // The shadow as indices into its pixels, or whole when it has more than 256 of them.
    void keep(const QImage& shadow) {
        index_ = QImage();
        pixels_.clear();
        shadow_ = shadow;
        if (shadow.format() != QImage::Format_ARGB32_Premultiplied || shadow.isNull()) return;
        QImage index(shadow.size(), QImage::Format_Grayscale8);
        if (index.isNull()) return;
        // Pixels by alpha: one colour at many strengths seldom gives two pixels one alpha.
        std::vector<QRgb> pixels;
        std::vector<int> next;
        std::array<int, 256> by_alpha;
        by_alpha.fill(-1);
        QRgb last = 0;
        int last_i = -1;
        for (int y = 0; y < shadow.height(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(shadow.constScanLine(y));
            uchar* out = index.scanLine(y);
            for (int x = 0; x < shadow.width(); ++x) {
                const QRgb p = in[x];
                if (last_i < 0 || p != last) {
                    int i = by_alpha[qAlpha(p)];
                    while (i >= 0 && pixels[size_t(i)] != p) i = next[size_t(i)];
                    if (i < 0) {
                        if (pixels.size() == 256) return;
                        i = int(pixels.size());
                        pixels.push_back(p);
                        next.push_back(by_alpha[qAlpha(p)]);
                        by_alpha[qAlpha(p)] = i;
                    }
                    last = p;
                    last_i = i;
                }
                out[x] = uchar(last_i);
            }
        }
        index.setDevicePixelRatio(shadow.devicePixelRatio());
        index_ = std::move(index);
        pixels_ = std::move(pixels);
        shadow_ = QImage();
    }

    // The kept shadow's pixels within `part` (in its own pixels).
    QImage shadow_part(const QRect& part) const {
        QImage out(part.size(), QImage::Format_ARGB32_Premultiplied);
        if (out.isNull()) return out;
        const QRgb* pixels = pixels_.data();
        for (int y = 0; y < part.height(); ++y) {
            const uchar* in = index_.constScanLine(part.y() + y) + part.x();
            QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < part.width(); ++x) line[x] = pixels[in[x]];
        }
        out.setDevicePixelRatio(index_.devicePixelRatio());
        return out;
    }

    void paint(QPainter* painter, const QPoint& at, const QPixmap* pm, const QRegion& clip) const {
        const QTransform keep = painter->worldTransform();
        painter->setWorldTransform(QTransform());
        const QPointF shadow_at = QPointF(at) + shadow_at_;
        if (!shadow_.isNull()) {
            painter->drawImage(shadow_at, shadow_);
        } else if (!index_.isNull()) {
            // At one device pixel to a pixel and a whole position, the part a paint reaches is laid
            // out (with a margin) and drawn where it lies in the whole; else the whole.
            const bool one_to_one = index_.devicePixelRatio() == 1.0 && painter->device() &&
                                    painter->device()->devicePixelRatioF() == 1.0 &&
                                    shadow_at == QPointF(shadow_at.toPoint());
            QRect part = index_.rect();
            if (one_to_one && !clip.isEmpty())
                part &= clip.boundingRect().translated(-shadow_at.toPoint()).adjusted(-2, -2, 2, 2);
            if (!part.isEmpty()) painter->drawImage(shadow_at + QPointF(part.topLeft()), shadow_part(part));
        }
        if (pm) painter->drawPixmap(QPointF(at), *pm);
        painter->setWorldTransform(keep);
    }

    QWidget* widget_;
    QRect own_;   // the widget's rectangle on the device when the shadow was last drawn
    QPoint at_;
    Print print_;    // of the picture the shadow was made from
    QImage shadow_;  // whole, when it cannot be kept as indices
    QImage index_;   // one byte a pixel: the index of its pixel in `pixels_`
    std::vector<QRgb> pixels_;
    QPointF shadow_at_;
    QColor color_;
    qreal blur_ = -1;
    QPointF offset_;
};

void shadow(QWidget* w, double blur, double dx, double dy, int alpha, const QString& color) {
    QGraphicsDropShadowEffect* fx =
        paint_cache::keeps(paint_cache::Kept::Shadows) ? new KeptShadow(w) : new QGraphicsDropShadowEffect(w);
    QColor c(color);
    c.setAlpha(alpha);
    fx->setColor(c);
    fx->setBlurRadius(blur);
    fx->setOffset(dx, dy);
    w->setGraphicsEffect(fx);  // frees an effect the widget had
}

int g_card_n = 0;

}  // namespace

QString css3d(const QString& sel, const QString& kind, int r, const QString& font, const QString& color,
              const QString& extra) {
    const Kind& k = kind_of(kind);
    const QString text = color.isEmpty() ? QString::fromLatin1(k.text) : color;
    QString s;
    s += sel + QLatin1Char('{') + font + QStringLiteral("color:") + text + QStringLiteral(";background:") +
         gradient(k.top, k.middle, k.bottom) + QLatin1Char(';') + QLatin1String(k.border) +
         QStringLiteral("border-radius:") + QString::number(r) + QStringLiteral("px;") + extra + QLatin1Char('}');
    s += sel + QStringLiteral(":hover{background:") + gradient(k.hover_top, k.hover_middle, k.hover_bottom) +
         QStringLiteral(";}");
    s += sel + QStringLiteral(":pressed{margin-top:2px;border-bottom:1px solid rgba(0,0,0,0.55);}");
    s += sel + QStringLiteral(":focus{border:1px solid #FFFFFF;border-bottom:3px solid rgba(0,0,0,0.78);}");
    return s;
}

bool text_keeps_in_layers() {
    static const bool keeps = [] {
        // Light and red text in the widgets' font, in place and by way of a transparent picture.
        const QSize size(120, 40);
        const QColor under(48, 14, 26);
        QImage direct(size, QImage::Format_RGB32), layer(size, QImage::Format_ARGB32_Premultiplied);
        direct.fill(under);
        layer.fill(Qt::transparent);
        for (QImage* img : {&direct, &layer}) {
            QPainter p(img);
            p.setRenderHint(QPainter::Antialiasing);
            QFont f = p.font();
            f.setPixelSize(17);
            p.setFont(f);
            p.setPen(QColor(255, 255, 255));
            p.drawText(QPointF(3.3, 17.6), QStringLiteral("Agw Listening"));
            p.setPen(QColor(255, 46, 67, 200));
            p.drawText(QPointF(2.7, 35.2), QStringLiteral("ZUVO AI"));
        }
        QImage laid(size, QImage::Format_RGB32);
        laid.fill(under);
        QPainter(&laid).drawImage(0, 0, layer);
        bool drew = false;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = direct.pixel(x, y), b = laid.pixel(x, y);
                if (a != under.rgb()) drew = true;
                if (std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                    std::abs(qBlue(a) - qBlue(b)) > 1)
                    return false;
            }
        return drew;
    }();
    return keeps;
}

ShadowBookCounts shadow_book_counts() { return {ShadowBook::get().blurred, ShadowBook::get().read}; }

void shadow_book_restart() { ShadowBook::get().forget(); }

void read_shadows_ahead() {
    if (paint_cache::keeps(paint_cache::Kept::Shadows)) ShadowBook::get().read_ahead();
}

void lift(QWidget* w, double blur, double dy, int alpha, const QString& color) { shadow(w, blur, 0, dy, alpha, color); }

void _glow(QWidget* widget, const QString& color, double blur, int alpha) {
    shadow(widget, blur, 0, 0, alpha, color.isEmpty() ? T.red : color);
}

QString _card_style(const QString& name) {
    return QLatin1Char('#') + name + QStringLiteral("{background:rgba(18,15,22,0.92);border:1px solid ") + T.line +
           QStringLiteral(";border-radius:14px;}");
}

QPushButton* home_card_head(QVBoxLayout* lay, const QString& icon, const QString& title) {
    // The row goes into the card first and its widgets are made in the card: each is styled
    // once, where it is shown.
    auto* head = new QHBoxLayout;
    lay->addLayout(head);
    QWidget* card = lay->parentWidget();
    auto* mark = new QLabel(card);
    mark->setPixmap(svg_pixmap(icon, T.red, 22, 1.6));
    head->addWidget(mark);
    auto* label = new QLabel(title, card);
    label->setStyleSheet(QStringLiteral("color:#fff;") + F(600, 18) + QStringLiteral(";"));
    head->addWidget(label);
    head->addStretch();
    auto* all = new QPushButton(QStringLiteral("View All  \u203A"), card);
    all->setFlat(true);
    all->setCursor(Qt::PointingHandCursor);
    all->setStyleSheet(QStringLiteral("QPushButton{color:") + T.muted + QStringLiteral(";") + F(400, 13) +
                       QStringLiteral(";border:none;}QPushButton:hover{color:#fff;}"));
    head->addWidget(all);
    return all;
}

std::pair<QFrame*, QVBoxLayout*> make_card(const QString& title, const QString& icon, QWidget* right) {
    ++g_card_n;
    const QString name = QStringLiteral("card") + QString::number(g_card_n);
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setStyleSheet(_card_style(name));
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(18, 14, 18, 16);
    lay->setSpacing(10);
    if (!title.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        if (!icon.isEmpty()) {
            auto* ic = new QLabel;
            ic->setPixmap(svg_pixmap(icon, T.red, 22, 1.6));
            row->addWidget(ic);
        }
        auto* lbl = new QLabel(title);
        lbl->setTextFormat(Qt::PlainText);
        lbl->setStyleSheet(QStringLiteral("color:#fff;") + F(600, 17));
        row->addWidget(lbl);
        row->addStretch();
        if (right) row->addWidget(right);
        lay->addLayout(row);
    }
    return {card, lay};
}

QPushButton* pill(const QString& text, const QString& icon, const QString& kind, int h) {
    const bool has_icon = !icon.isEmpty();
    // Resolve the icon first: an unknown name fails before any widget is made.
    QIcon ic;
    if (has_icon) {
        const QString c = kind == QLatin1String("primary") ? QStringLiteral("#FFFFFF")
                          : kind == QLatin1String("danger") ? T.red
                                                            : QStringLiteral("#D9D6DE");
        ic = svg_icon(icon, c, 18, 1.6);
    }
    auto* b = new QPushButton(has_icon ? QStringLiteral("  ") + text : text);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(h);
    if (has_icon) {
        b->setIcon(ic);
        b->setIconSize(QSize(18, 18));
    }
    const int rad = std::min(h / 2, 14);
    const int wt = kind == QLatin1String("ghost") ? 500 : 600;
    b->setStyleSheet(css3d(QStringLiteral("QPushButton"), kind, rad, F(wt, 13), QString(), QStringLiteral("padding:0 16px;")));
    if (kind == QLatin1String("primary"))
        lift(b, 16, 4, 170, T.red);
    else
        lift(b, 12, 4, 160);
    return b;
}

}  // namespace skelda
