#include "dawnsheet/splash.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QStandardPaths>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "cv/cv_ops.h"
#include "dawnsheet/layout.h"
#include "zuvo/endpoints.h"
#include "zuvo/files.h"
#include "zuvo/kept_file.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

#ifdef ZUVO_HAVE_SKELDA
#include "skelda/icons.h"
#include "skelda/theme.h"
#endif

namespace dawnsheet {

namespace {

const QString TAG = QStringLiteral("[Splash]");

struct BoundKit {
    std::mutex mutex;
    std::unique_ptr<SplashKit> kit;
};

BoundKit& bound() {
    static BoundKit b;
    return b;
}

}  // namespace

SplashKit fallback_splash_kit() {
    SplashKit k;
    k.svg_pixmap = [](const QString&, const QString&, int, double) { return QPixmap(); };
    k.ASSETS = zuvo::assets_dir();
    return k;
}

SplashKit skelda_splash_kit() {
#ifdef ZUVO_HAVE_SKELDA
    SplashKit k;
    k.svg_pixmap = [](const QString& name, const QString& color, int size, double stroke) {
        // Made for the splash alone: they go with it, not into the kit's lasting cache.
        return skelda::svg_render(name, color, size, stroke);
    };
    k.ASSETS = skelda::ASSETS;
    k.icon_document = [](const QString& name, const QString& color, double stroke) {
        return skelda::icon_document(name, color, stroke);
    };
    k.from_kit = true;
    return k;
#else
    throw std::runtime_error("built without the widget kit");
#endif
}

bool bind_splash_kit(const std::function<SplashKit()>& make) {
    std::unique_ptr<SplashKit> k;
    try {
        k = std::make_unique<SplashKit>(make());
        if (!k->svg_pixmap || k->ASSETS.isEmpty()) k.reset();
    } catch (...) {
        k.reset();
    }
    const bool taken = bool(k);
    if (!k) k = std::make_unique<SplashKit>(fallback_splash_kit());
    k->from_kit = taken && k->from_kit;
    BoundKit& b = bound();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.kit = std::move(k);
    return taken;
}

const SplashKit& splash_kit() {
    BoundKit& b = bound();
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        if (b.kit) return *b.kit;
    }
    bind_splash_kit(skelda_splash_kit);
    std::lock_guard<std::mutex> lock(b.mutex);
    return *b.kit;
}

namespace {

// ---- prepared pictures, kept across starts ----
// The scaled background and the two frosted panels follow from the background file and the
// window's size and pixel ratio alone. Made once, they are kept in the user's cache folder, one
// file per file content, size and ratio, and read back at later starts instead of decoding and
// blurring again. A file that fails its check is ignored and made again.

constexpr char KEPT_MAGIC[8] = {'Z', 'S', 'P', 'L', 'S', 'H', '0', '1'};
constexpr int KEPT_MAX_SIDE = 16384;

QString kept_dir() { return zuvo::kept::path(QStringLiteral("splash")); }

// The file's content and the form of what is kept (the magic changes with the making), and what
// the kept icons are drawn from when they are kept too.
QString content_tag(const QByteArray& file, const QString& icons) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(KEPT_MAGIC, sizeof KEPT_MAGIC);
    h.addData(file);
    if (!icons.isEmpty()) h.addData(icons.toUtf8());
    return QString::fromLatin1(h.result().toHex().left(16));
}

QString kept_name(const QString& tag, QSize size, qreal dpr) {
    return QStringLiteral("splash-%1-%2x%3@%4.bin").arg(tag).arg(size.width()).arg(size.height()).arg(qRound(dpr * 100));
}

using zuvo::kept::check_of;
using zuvo::kept::put;

template <typename T>
bool take(const QByteArray& in, qsizetype& at, T* v) {
    if (at < 0 || in.size() - at < qsizetype(sizeof(T))) return false;
    std::memcpy(v, in.constData() + at, sizeof(T));
    at += qsizetype(sizeof(T));
    return true;
}

// Pictures as 32-bit pixels, rows without padding.
QImage as_stored(const QPixmap& pm) {
    const QImage img = pm.toImage();
    if (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32_Premultiplied) return img;
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

QByteArray kept_bytes(const std::vector<QImage>& pictures) {
    QByteArray out;
    out.append(KEPT_MAGIC, sizeof KEPT_MAGIC);
    put<quint32>(out, quint32(pictures.size()));
    for (const QImage& img : pictures) {
        put<qint32>(out, img.width());
        put<qint32>(out, img.height());
        put<qint32>(out, qint32(img.format()));
        const int row = img.width() * 4;
        for (int y = 0; y < img.height(); ++y) out.append(reinterpret_cast<const char*>(img.constScanLine(y)), row);
    }
    put<quint64>(out, check_of(out.constData(), out.size()));
    return out;
}

// A kept file mapped read-only; the pictures read from it stand on the mapping itself, which
// goes when the last of them (and of any copy sharing its pixels) does.
struct KeptMapping {
    QFile file;
    QAtomicInt pictures{0};
};

void let_mapping_go(void* info) {
    auto* m = static_cast<KeptMapping*>(info);
    if (!m->pictures.deref()) delete m;  // closing the file unmaps it
}

// The pictures of a kept file, or none when it is missing, cut short or damaged. Their pixels are
// not copied: they are the file's pages, read-only (a picture written to copies itself first).
std::vector<QImage> read_kept(const QString& path, size_t count) {
    auto m = std::make_unique<KeptMapping>();
    m->file.setFileName(path);
    if (!m->file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = m->file.size();
    if (size <= 0 || size > (qint64(1) << 30)) return {};
    const uchar* mapped = m->file.map(0, size);
    if (!mapped) return {};
    const char* in = reinterpret_cast<const char*>(mapped);
    const qsizetype body = qsizetype(size) - 8;
    if (body < qsizetype(sizeof KEPT_MAGIC) + 4 || std::memcmp(in, KEPT_MAGIC, sizeof KEPT_MAGIC) != 0) return {};
    const QByteArray all = QByteArray::fromRawData(in, int(size));
    quint64 check = 0;
    qsizetype at = body;
    if (!take(all, at, &check) || check != check_of(in, body)) return {};
    at = sizeof KEPT_MAGIC;
    quint32 n = 0;
    if (!take(all, at, &n) || n != count) return {};
    struct Found {
        qint32 w, h, fmt;
        qsizetype at;
    };
    std::vector<Found> found;
    for (quint32 i = 0; i < n; ++i) {
        qint32 w = 0, h = 0, fmt = 0;
        if (!take(all, at, &w) || !take(all, at, &h) || !take(all, at, &fmt)) return {};
        if (w <= 0 || h <= 0 || w > KEPT_MAX_SIDE || h > KEPT_MAX_SIDE) return {};
        if (fmt != QImage::Format_RGB32 && fmt != QImage::Format_ARGB32_Premultiplied) return {};
        const qsizetype row = qsizetype(w) * 4;
        if (body - at < row * h) return {};
        found.push_back({w, h, fmt, at});
        at += row * h;
    }
    if (at != body || found.empty()) return {};
    // Rows of 32-bit pixels start 4-byte aligned: the header is 12 bytes, each picture's 12 more.
    KeptMapping* shared = m.release();
    std::vector<QImage> out;
    for (const Found& f : found) {
        shared->pictures.ref();
        out.emplace_back(mapped + f.at, f.w, f.h, f.w * 4, QImage::Format(f.fmt), &let_mapping_go, shared);
    }
    return out;
}

// Written whole through a temporary file; files kept for another background are removed.
void write_kept(const QString& dir, const QString& name, const QString& tag, const std::vector<QImage>& pictures) {
    if (!QDir().mkpath(dir)) return;
    if (!zuvo::write_file_atomic(dir + QLatin1Char('/') + name, kept_bytes(pictures))) return;
    QDir d(dir);
    for (const QString& old : d.entryList({QStringLiteral("splash-*.bin")}, QDir::Files))
        if (!old.startsWith(QStringLiteral("splash-") + tag + QLatin1Char('-'))) d.remove(old);
}

}  // namespace

QFont _font(double px, int weight, double spacing) {
    QFont f(QStringLiteral("Poppins"));
    const double r = zuvo::round_half_even(px);
    f.setPixelSize(std::max(1, int(r)));
    f.setWeight(weight);
    if (spacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

namespace splash {

Dawnsheet::Dawnsheet(int width, std::optional<QRect> screen_area)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    QRect avail;
    if (screen_area) avail = *screen_area;
    else if (QScreen* s = QGuiApplication::primaryScreen()) avail = s->availableGeometry();
    if (width == 0) width = int(std::min(1280.0, avail.width() * 0.72));
    width = std::max(720, width);
    const int h = int(width * 941.0 / 1672.0);
    resize(width, h);
    const QPoint c = avail.center();
    move(c.x() - int(std::floor(width / 2.0)), c.y() - int(std::floor(h / 2.0)));
    _s = width / BASE_W;
    _load_pictures();
    _timer = new QTimer(this);
    _timer->setInterval(16);
    connect(_timer, &QTimer::timeout, this, &Dawnsheet::_tick);
}

void Dawnsheet::_load_pictures() {
    const int width = this->width(), h = height();
    const QString path = splash_kit().ASSETS + QStringLiteral("/splash_bg.jpg");
    QByteArray file;
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) file = f.readAll();
    }
    // The tile icons are kept beside the pictures when the kit says what they are drawn from.
    const QString icons = _icons_key();
    const size_t count = 3 + (icons.isEmpty() ? 0 : TILES.size());
    const int icon_px = int(44 * _s * 2);
    // Nothing is read or written with ZUVO_NO_KEPT=1.
    const QString dir = kept_dir(),
                  tag = file.isEmpty() || !zuvo::kept::enabled() ? QString() : content_tag(file, icons);
    const QString name = kept_name(tag, size(), devicePixelRatioF());
    std::vector<QImage> kept = tag.isEmpty() ? std::vector<QImage>() : read_kept(dir + QLatin1Char('/') + name, count);
    _from_kept = false;
    if (kept.size() == count) {
        _bg = QPixmap::fromImage(std::move(kept[0]));
        _frost = QPixmap::fromImage(std::move(kept[1]));
        _frost_bar = QPixmap::fromImage(std::move(kept[2]));
        for (size_t i = 3; i < count; ++i) {
            QPixmap pm = QPixmap::fromImage(std::move(kept[i]));
            pm.setDevicePixelRatio(2);  // as the kit makes them
            _icons.emplace(std::make_pair(QString::fromLatin1(TILES[i - 3].icon), icon_px), std::move(pm));
        }
        _from_kept = true;
    } else {
        const QImage picture = QImage::fromData(file);
        if (!picture.isNull())
            _bg = QPixmap::fromImage(picture).scaled(width, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QImage rgb = picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB888);  // once for both
        _frost = _make_frost(rgb, path, PANEL());
        _frost_bar = _make_frost(rgb, path, PANEL_BAR());
        if (!tag.isEmpty() && !_bg.isNull() && !_frost.isNull() && !_frost_bar.isNull()) {
            std::vector<QImage> keep = {as_stored(_bg), as_stored(_frost), as_stored(_frost_bar)};
            for (size_t i = 0; i + 3 < count; ++i) {
                const QPixmap pm = _icon(QString::fromLatin1(TILES[i].icon));
                if (pm.isNull() || pm.devicePixelRatio() != 2) break;
                keep.push_back(as_stored(pm));
            }
            if (keep.size() == count) write_kept(dir, name, tag, keep);
        }
    }
    pictures_out_ = false;
}

QString Dawnsheet::_icons_key() const {
    const SplashKit& kit = splash_kit();
    if (!kit.icon_document) return QString();
    // What each tile's icon is drawn from, and by which Qt (the size goes with the window's, in the
    // file's name).
    QString key = QString::fromLatin1(qVersion());
    try {
        for (const Tile& t : TILES)
            key += QLatin1Char('\n') + kit.icon_document(QString::fromLatin1(t.icon), QStringLiteral("#FF4054"), 1.5);
    } catch (...) {
        return QString();
    }
    return key;
}

void Dawnsheet::_let_pictures_go() {
    // Only pictures that can come back unchanged and without a word on the console.
    if (_bg.isNull() || _frost.isNull() || _frost_bar.isNull()) return;
    _bg = QPixmap();
    _frost = QPixmap();
    _frost_bar = QPixmap();
    pictures_out_ = true;
}

void Dawnsheet::_run_timer() {
    // Ticks only while someone sees them, or while a finish still has to close the window.
    const bool wanted = !_anim && (isVisible() || _finishing || _fade_armed);
    if (wanted && !_timer->isActive()) _timer->start();
    if (!wanted && _timer->isActive()) _timer->stop();
}

void Dawnsheet::show() {
    QWidget::show();
    _run_timer();
}

void Dawnsheet::hide() {
    QWidget::hide();
    _run_timer();
}

void Dawnsheet::set_progress(double pct) {
    if (std::isnan(pct)) pct = 100.0;
    _target = std::max(_target, std::min(100.0, pct));
}

void Dawnsheet::finish(std::function<void()> on_done) {
    if (_fade_armed || _anim) {
        // Already on its way out: the newest completion function is the one called.
        _done_cb = std::move(on_done);
        return;
    }
    _target = 100.0;
    _finishing = true;
    _done_cb = std::move(on_done);
    _run_timer();
}

QPixmap Dawnsheet::_make_frost(const QString& path, const QRectF& rect) { return _make_frost(QImage(path), path, rect); }

QPixmap Dawnsheet::_make_frost(const QImage& picture, const QString& path, const QRectF& rect) {
    try {
        // The picture as decoded once for the background (Qt's JPEG reader, the same libjpeg
        // OpenCV's reader calls), in RGB order.
        if (picture.isNull()) throw std::runtime_error("cannot read " + path.toStdString());
        const QImage rgb888 = picture.convertToFormat(QImage::Format_RGB888);
        std::string error;
        const QImage img = cv_ops::ops().frost(rgb888, rect, &error);
        if (img.isNull() && !error.empty()) throw std::runtime_error(error);
        return QPixmap::fromImage(img);
    } catch (const std::exception& e) {
        zuvo::log_line(TAG, QStringLiteral("frost: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    } catch (...) {
        zuvo::log_line(TAG, QStringLiteral("frost: unknown error"));
    }
    return QPixmap();
}

void Dawnsheet::_tick() {
    const double d = _target - _shown;
    if (d > 0) {
        const double k = _finishing ? 0.2 : 0.085;
        _shown += std::max(0.18, d * k);
        _shown = std::min(_shown, _target);
    } else if (!_finishing && _shown < 92.0) {
        _shown += 0.025;
    }
    for (size_t i = 0; i < TILE_AT.size(); ++i) {
        const double goal = _shown >= TILE_AT[i] ? 1.0 : 0.0;
        _glow[i] += (goal - _glow[i]) * 0.14;
    }
    if (_finishing && _shown >= 99.9 && std::all_of(_glow.begin(), _glow.end(), [](double g) { return g > 0.95; })) {
        _finishing = false;
        _fade_armed = true;
        QTimer::singleShot(fade_delay_ms, this, &Dawnsheet::_fade_out);
    }
    // Only the bar and the tiles move, and only when their values do.
    if (_shown != painted_shown_ || _glow != painted_glow_) update(_moving_rect());
}

QRect Dawnsheet::_moving_rect() const {
    // The bar with its head glow and percentage, and the tiles with their captions and borders.
    const QRectF bar(BAR_X - 10, BAR_Y - 18, 1584 + 6 - (BAR_X - 10), BAR_H + 36);
    const QRectF tiles(TILE_X[0] - 10, TILE_Y - 4, TILE_X[4] + TILE_W + 10 - (TILE_X[0] - 10), TILE_H + 8);
    QRect r;
    for (const QRectF& c : {bar, tiles})
        r |= QRectF(c.x() * _s, c.y() * _s, c.width() * _s, c.height() * _s).toAlignedRect().adjusted(-2, -2, 2, 2);
    return r & rect();
}

void Dawnsheet::_fade_out() {
    if (_anim) return;
    _timer->stop();
    // Nothing moves from here on: the window fades as it stands, and the still picture is made
    // again only if the window has to be painted anew meanwhile.
    still_ = QImage();
    _anim = new QPropertyAnimation(this, "windowOpacity", this);
    _anim->setDuration(fade_ms);
    _anim->setStartValue(1.0);
    _anim->setEndValue(0.0);
    _anim->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_anim, &QPropertyAnimation::finished, this, &Dawnsheet::_closed);
    _anim->start();
}

void Dawnsheet::_closed() {
    QWidget::hide();
    close();
    _fade_armed = false;
    // Nothing of a closed splash stays in memory: its pictures, icons and window surface go
    // (a splash shown again makes them anew).
    _let_pictures_go();
    still_ = QImage();
    _icons.clear();
    destroy();
    if (_done_cb) {
        try {
            _done_cb();
        } catch (const std::exception& e) {
            zuvo::log_line(TAG, QStringLiteral("done cb: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        } catch (...) {
            zuvo::log_line(TAG, QStringLiteral("done cb: unknown error"));
        }
    }
    emit closed_done();
}

QPixmap Dawnsheet::_icon(const QString& name) {
    const int px = int(44 * _s * 2);
    const auto key = std::make_pair(name, px);
    auto it = _icons.find(key);
    if (it == _icons.end()) {
        QPixmap pm;
        try {
            pm = splash_kit().svg_pixmap(name, QStringLiteral("#FF4054"), px, 1.5);
        } catch (const std::exception&) {
            pm = QPixmap();
        }
        it = _icons.emplace(key, pm).first;
    }
    return it->second;
}

// ---- painting ----

void Dawnsheet::paintEvent(QPaintEvent* e) {
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    const QRect r = e->rect();
    const QRect want = QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toAlignedRect();
    QPainter p(this);
    if (!zuvo::kept::enabled()) {
        // Nothing kept (ZUVO_NO_KEPT=1): the still part painted straight at each paint.
        still_ = QImage();
        if (pictures_out_) _load_pictures();
        p.save();
        _paint_still(p);
        p.restore();
    } else if (still_.isNull() || still_size_ != px || still_.devicePixelRatio() != dpr || !still_px_.contains(want)) {
        // The pictures come back (from the cache folder) when the still part must be made anew.
        if (pictures_out_) _load_pictures();
        // Painted whole straight onto the window; only the part beneath what moves is kept as a
        // picture, from which the ticks repaint.
        p.save();
        _paint_still(p);
        p.restore();
        QRect keep = QRectF(QPointF(_moving_rect().topLeft()) * dpr, QSizeF(_moving_rect().size()) * dpr)
                         .toAlignedRect()
                         .adjusted(-2, -2, 2, 2) &
                     QRect(QPoint(), px);
        if (keep.isEmpty()) keep = QRect(QPoint(), px);
        still_ = QImage(keep.size(), QImage::Format_ARGB32_Premultiplied);
        still_.setDevicePixelRatio(dpr);
        still_.fill(Qt::transparent);
        {
            QPainter b(&still_);
            b.translate(-QPointF(keep.topLeft()) / dpr);
            _paint_still(b);
        }
        still_px_ = keep;
        still_size_ = px;
        ++_stills_made;
        // Shown in the still part alone from now on.
        _let_pictures_go();
    } else {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r, still_, QRectF(QPointF(r.topLeft()) * dpr - QPointF(still_px_.topLeft()), QSizeF(r.size()) * dpr));
    }
    painted_shown_ = _shown;
    painted_glow_ = _glow;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath round;
    round.addRoundedRect(QRectF(0, 0, width(), height()), 20, 20);
    p.setClipPath(round);
    p.scale(_s, _s);
    _draw_label(p);
    _draw_bar(p);
    for (int i = 0; i < int(TILES.size()); ++i) _draw_tile(p, i);
    _draw_footer(p);
}

void Dawnsheet::_paint_still(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = width(), h = height();
    QPainterPath round;
    round.addRoundedRect(QRectF(0, 0, w, h), 20, 20);
    p.setClipPath(round);
    if (!_bg.isNull()) p.drawPixmap(0, 0, _bg);
    else p.fillRect(rect(), QColor(QStringLiteral("#0E0C11")));
    p.scale(_s, _s);

    QRadialGradient vig(QPointF(1330, 745), 470);
    vig.setColorAt(0, QColor(0, 0, 0, 150));
    vig.setColorAt(0.65, QColor(0, 0, 0, 90));
    vig.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(vig);
    p.drawRect(QRectF(760, 470, BASE_W - 760, BASE_H - 470));

    const struct {
        QRectF r;
        const QPixmap* pm;
        double radius;
    } panels[] = {{PANEL_BAR(), &_frost_bar, 18}, {PANEL(), &_frost, 16}};
    for (const auto& pan : panels) {
        QPainterPath path;
        path.addRoundedRect(pan.r, pan.radius, pan.radius);
        const bool has = !pan.pm->isNull();
        if (has) {
            p.save();
            p.setClipPath(path, Qt::IntersectClip);
            p.drawPixmap(pan.r, *pan.pm, QRectF(pan.pm->rect()));
            p.restore();
        }
        p.setPen(QPen(QColor(255, 255, 255, 30), 1.2));
        p.setBrush(QColor(8, 6, 9, has ? 70 : 170));
        p.drawRoundedRect(pan.r, pan.radius, pan.radius);
    }
}

void Dawnsheet::_draw_label(QPainter& p) {
    const QFont f = _font(21, QFont::Normal);
    p.setFont(f);
    double x = 1058.0;
    const std::pair<QString, QColor> pieces[] = {{QStringLiteral("Starting "), QColor(QStringLiteral("#FFFFFF"))},
                                                 {QStringLiteral("ZUVO "), QColor(QStringLiteral("#F5A3A8"))},
                                                 {QStringLiteral("OS…"), QColor(255, 59, 78)}};
    for (const auto& [text, color] : pieces) {
        p.setPen(color);
        p.drawText(QPointF(x, 590.0), text);
        x += QFontMetrics(p.font()).horizontalAdvance(text);
    }
}

void Dawnsheet::_draw_bar(QPainter& p) {
    const double pct = std::max(std::min(_shown, 100.0), 0.0);
    p.setPen(QPen(QColor(255, 255, 255, 85), 1.4));
    p.setBrush(QColor(0, 0, 0, 95));
    p.drawRoundedRect(QRectF(BAR_X, BAR_Y, BAR_W, BAR_H), BAR_H / 2, BAR_H / 2);
    const double fw = (BAR_W - 4) * pct / 100.0;
    if (fw > 1) {
        const QRectF fr(BAR_X + 2, BAR_Y + 2, std::max(fw, BAR_H - 4), BAR_H - 4);
        QLinearGradient g(QPointF(fr.left(), 0), QPointF(fr.right(), 0));
        g.setColorAt(0, QColor(255, 36, 60));
        g.setColorAt(0.85, QColor(255, 60, 80));
        g.setColorAt(1, QColor(255, 98, 112));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(fr, fr.height() / 2, fr.height() / 2);
        p.setPen(QPen(QColor(255, 255, 255, 22), 1));
        for (double x = fr.left() + 6; x < fr.right() - 4; x += 5)
            p.drawLine(QPointF(x, fr.top() + 2), QPointF(x, fr.bottom() - 2));
        const QPointF c(fr.right(), fr.center().y());
        QRadialGradient head(c, 22);
        head.setColorAt(0, QColor(255, 90, 105, 190));
        head.setColorAt(1, QColor(255, 60, 80, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(head);
        p.drawEllipse(c, 22, 15);
    }
    p.setPen(QColor(QStringLiteral("#FFFFFF")));
    p.setFont(_font(20, QFont::Normal));
    p.drawText(QRectF(1514, BAR_Y - 3, 70, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(qint64(std::trunc(pct))) + QStringLiteral("%"));
}

void Dawnsheet::_draw_tile(QPainter& p, int i) {
    const Tile& tile = TILES[size_t(i)];
    const double g = _glow[size_t(i)];
    const QRectF r(TILE_X[size_t(i)], TILE_Y, TILE_W, TILE_H);
    const auto lit = [g] { return g > 0.05; };
    p.setBrush(QColor(26, 16, 19, int(150 + 40 * g)));
    const QColor border = lit() ? QColor(255, 70, 90, int(40 + 150 * g)) : QColor(255, 255, 255, int(30 + 25 * g));
    p.setPen(QPen(border, 1.3));
    p.drawRoundedRect(r, 12, 12);
    if (lit()) {
        QRadialGradient glow(r.center(), 85);
        glow.setColorAt(0, QColor(255, 46, 67, int(46 * g)));
        glow.setColorAt(1, QColor(255, 46, 67, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRoundedRect(r, 12, 12);
    }
    const QPixmap pm = _icon(QString::fromLatin1(tile.icon));
    if (!pm.isNull()) {
        const QRectF ir(r.center().x() - 22, r.top() + 14, 44, 44);
        p.setOpacity(0.38 + 0.62 * g);
        if (lit()) {
            p.setOpacity(0.3 * g);
            p.drawPixmap(ir.adjusted(-5, -5, 5, 5), pm, QRectF(pm.rect()));
            p.setOpacity(0.38 + 0.62 * g);
        }
        p.drawPixmap(ir, pm, QRectF(pm.rect()));
        p.setOpacity(1.0);
    }
    p.setPen(QColor(255, 255, 255, int(150 + 105 * g)));
    p.setFont(_font(12.5, QFont::DemiBold, 0.3));
    p.drawText(QRectF(r.left(), r.top() + 64, r.width(), 20), Qt::AlignCenter, QString::fromLatin1(tile.title));
    p.setPen(QColor(236, 232, 238, int(150 + 90 * g)));
    p.setFont(_font(10.5, QFont::Normal));
    p.drawText(QRectF(r.left() - 6, r.top() + 82, r.width() + 12, 20), Qt::AlignCenter,
               QString::fromLatin1(tile.caption));
}

void Dawnsheet::_draw_footer(QPainter& p) {
    const QFont f1 = _font(12.5, QFont::Normal, 1.7);
    const QFont f2 = _font(12.5, QFont::DemiBold, 1.7);
    const QString a = QStringLiteral("BUILDING "), b = QStringLiteral("YOUR INTELLIGENT WORLD");
    p.setFont(f1);
    const int w1 = QFontMetrics(p.font()).horizontalAdvance(a);
    p.setFont(f2);
    const int w2 = QFontMetrics(p.font()).horizontalAdvance(b);
    const double tw = w1 + w2;
    const double x0 = 1330 - tw / 2;
    p.setFont(f1);
    p.setPen(QColor(215, 210, 218));
    p.drawText(QPointF(x0, 850), a);
    p.setFont(f2);
    p.setPen(QColor(QStringLiteral("#FFFFFF")));
    p.drawText(QPointF(x0 + w1, 850), b);
    p.setPen(QPen(QColor(255, 59, 78, 220), 2));
    p.drawLine(QPointF(x0 - 62, 845), QPointF(x0 - 14, 845));
    p.drawLine(QPointF(x0 + tw + 14, 845), QPointF(x0 + tw + 62, 845));
}

}  // namespace splash

}  // namespace dawnsheet
#include "dawnsheet/moc_splash.cpp"
