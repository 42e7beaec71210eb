#include "skelda/icons.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "skelda/paint_cache.h"
#include "zuvo/files.h"
#include "zuvo/kept_file.h"

namespace skelda {

namespace {

// Each icon lives in a 24 × 24 box; strokes only unless an element says fill="currentColor".
const std::vector<std::pair<QString, QString>>& registry() {
    static const std::vector<std::pair<QString, QString>> P = {
        {"home", R"(<path d="M3 11l9-8 9 8"/><path d="M5 10v10h14V10"/><path d="M10 20v-6h4v6"/>)"},
        {"chat", R"(<path d="M4 5h16a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H9l-5 4v-4H4a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1z"/><path d="M8 11h.01M12 11h.01M16 11h.01"/>)"},
        {"mic", R"(<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5 11a7 7 0 0 0 14 0M12 18v3"/>)"},
        {"monitor", R"(<rect x="3" y="4" width="18" height="12" rx="2"/><path d="M12 16v4M8 20h8"/>)"},
        {"grid", R"(<rect x="4" y="4" width="7" height="7" rx="2"/><rect x="13" y="4" width="7" height="7" rx="2"/><rect x="4" y="13" width="7" height="7" rx="2"/><rect x="13" y="13" width="7" height="7" rx="2"/>)"},
        {"automation", R"(<circle cx="12" cy="12" r="7"/><circle cx="12" cy="12" r="2.5"/><path d="M12 2v3M12 19v3M2 12h3M19 12h3"/>)"},
        {"file", R"(<path d="M6 3h8l5 5v13H6z"/><path d="M14 3v5h5"/><path d="M9 13h7M9 17h7"/>)"},
        {"image", R"(<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="9" cy="10" r="2"/><path d="M21 16l-5-5-9 9"/>)"},
        {"globe", R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18"/><path d="M12 3a14 14 0 0 1 0 18a14 14 0 0 1 0-18z"/>)"},
        {"activity", R"(<path d="M3 12h4l3-7 4 14 3-7h4"/>)"},
        {"user", R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="10" r="3"/><path d="M6.5 18.5a6.5 6.5 0 0 1 11 0"/>)"},
        {"gear", R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.5l1.6 2.4 2.8-.7.7 2.8 2.4 1.6-1.2 2.4 1.2 2.4-2.4 1.6-.7 2.8-2.8-.7L12 21.5l-1.6-2.4-2.8.7-.7-2.8-2.4-1.6L5.7 13 4.5 10.6l2.4-1.6.7-2.8 2.8.7z"/>)"},
        {"screenshot", R"(<path d="M4 8V4h4M16 4h4v4M20 16v4h-4M8 20H4v-4"/><rect x="8" y="9" width="8" height="6" rx="1"/>)"},
        {"volume", R"(<path d="M4 9h4l5-4v14l-5-4H4z"/><path d="M16 9a4 4 0 0 1 0 6M18.5 6.5a8 8 0 0 1 0 11"/>)"},
        {"sun", R"(<circle cx="12" cy="12" r="4"/><path d="M12 2v2M12 20v2M2 12h2M20 12h2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4"/>)"},
        {"lock", R"(<rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V7a4 4 0 0 1 8 0v4"/>)"},
        {"power", R"(<path d="M12 3v9"/><path d="M6.3 7.5a8 8 0 1 0 11.4 0"/>)"},
        {"whatsapp", R"(<path d="M4 20l1.3-4A8.5 8.5 0 1 1 8.5 19z"/><path d="M9 8.5c0 3.5 3 6.5 6.5 6.5l1-1.5-2-1-1 1a4 4 0 0 1-3-3l1-1-1-2z"/>)"},
        {"paperclip", R"(<path d="M20 11.5l-8 8a5 5 0 0 1-7-7l8.5-8.5a3.5 3.5 0 0 1 5 5L10 17.5a2 2 0 0 1-3-3l7.5-7.5"/>)"},
        {"send", R"(<path d="M3 11.5L21 3l-6 18-3.2-7.3z" fill="currentColor"/>)"},
        {"keyboard", R"(<rect x="2" y="6" width="20" height="12" rx="2"/><path d="M6 10h.01M10 10h.01M14 10h.01M18 10h.01M8 14h8"/>)"},
        {"maximize", R"(<path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5"/>)"},
        {"minus", R"(<path d="M5 12h14"/>)"},
        {"square", R"(<rect x="5" y="5" width="14" height="14" rx="2"/>)"},
        {"x", R"(<path d="M6 6l12 12M18 6L6 18"/>)"},
        {"chevron_down", R"(<path d="M6 9l6 6 6-6"/>)"},
        {"chevron_right", R"(<path d="M9 6l6 6-6 6"/>)"},
        {"clock", R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3 2"/>)"},
        {"bolt", R"(<path d="M13 2L4 14h7l-1 8 9-12h-7z"/>)"},
        {"search", R"(<circle cx="11" cy="11" r="7"/><path d="M20 20l-4-4"/>)"},
        {"folder", R"(<path d="M3 6a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/>)"},
        {"play", R"(<path d="M7 4l13 8-13 8z" fill="currentColor"/>)"},
        {"pause", R"(<rect x="6" y="4" width="4" height="16" rx="1" fill="currentColor"/><rect x="14" y="4" width="4" height="16" rx="1" fill="currentColor"/>)"},
        {"next", R"(<path d="M5 4l10 8-10 8z" fill="currentColor"/><path d="M19 5v14"/>)"},
        {"prev", R"(<path d="M19 4L9 12l10 8z" fill="currentColor"/><path d="M5 5v14"/>)"},
        {"brain", R"(<path d="M12 5a3 3 0 0 0-5.5-1.5A3 3 0 0 0 4 8a3 3 0 0 0 0 5a3 3 0 0 0 3 5a3 3 0 0 0 5 1z"/><path d="M12 5a3 3 0 0 1 5.5-1.5A3 3 0 0 1 20 8a3 3 0 0 1 0 5a3 3 0 0 1-3 5a3 3 0 0 1-5 1"/><path d="M12 5v14"/>)"},
        {"instagram", R"(<rect x="3" y="3" width="18" height="18" rx="5"/><circle cx="12" cy="12" r="4"/><path d="M17.5 6.5h.01"/>)"},
        {"camera", R"(<path d="M3 8a1 1 0 0 1 1-1h3l2-3h6l2 3h3a1 1 0 0 1 1 1v11a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/><circle cx="12" cy="13" r="4"/>)"},
        {"trash", R"(<path d="M4 7h16M9 7V4h6v3M6 7l1 14h10l1-14"/><path d="M10 11v6M14 11v6"/>)"},
        {"plus", R"(<path d="M12 5v14M5 12h14"/>)"},
        {"check", R"(<path d="M5 13l4 4L19 7"/>)"},
        {"refresh", R"(<path d="M20 12a8 8 0 1 1-2.3-5.7"/><path d="M20 4v5h-5"/>)"},
        {"sliders", R"(<path d="M4 8h16M4 16h16"/><circle cx="9" cy="8" r="2.5"/><circle cx="15" cy="16" r="2.5"/>)"},
        {"sparkle", R"(<path d="M12 3l2 7 7 2-7 2-2 7-2-7-7-2 7-2z"/>)"},
        {"code", R"(<path d="M8 7l-5 5 5 5M16 7l5 5-5 5M14 4l-4 16"/>)"},
        {"translate", R"(<path d="M3 6h8M7 4v2M5 6c0 4 3 7 6 8M9 6c0 3-2 6-6 8"/><path d="M13 20l4-10 4 10M14.5 17h5"/>)"},
        {"calendar", R"(<rect x="3" y="5" width="18" height="16" rx="2"/><path d="M3 10h18M8 3v4M16 3v4"/>)"},
        {"external", R"(<path d="M14 4h6v6M20 4l-9 9"/><path d="M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5"/>)"},
        {"cpu", R"(<rect x="6" y="6" width="12" height="12" rx="2"/><rect x="9.5" y="9.5" width="5" height="5" rx="1"/><path d="M9 3v3M15 3v3M9 18v3M15 18v3M3 9h3M3 15h3M18 9h3M18 15h3"/>)"},
        {"youtube", R"(<rect x="2" y="5" width="20" height="14" rx="4"/><path d="M10 9l5 3-5 3z" fill="currentColor"/>)"},
        {"mail", R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 7l9 6 9-6"/>)"},
        {"pin", R"(<path d="M12 21s-7-6.5-7-12a7 7 0 0 1 14 0c0 5.5-7 12-7 12z"/><circle cx="12" cy="9" r="2.5"/>)"},
        {"news", R"(<rect x="4" y="3" width="16" height="18" rx="2"/><path d="M8 8h8M8 12h8M8 16h5"/>)"},
        {"wifi", R"(<path d="M2 9a15 15 0 0 1 20 0M5 12.5a10 10 0 0 1 14 0M8.5 16a5 5 0 0 1 7 0"/><circle cx="12" cy="19" r="1" fill="currentColor"/>)"},
        {"download", R"(<path d="M12 4v11M7 10l5 5 5-5M5 20h14"/>)"},
        {"infinity", R"(<path d="M12 12c-2-2.5-3.5-4-5.5-4a4 4 0 0 0 0 8c2 0 3.5-1.5 5.5-4zm0 0c2 2.5 3.5 4 5.5 4a4 4 0 0 0 0-8c-2 0-3.5 1.5-5.5 4z"/>)"},
        {"stopcircle", R"(<circle cx="12" cy="12" r="9"/><rect x="9" y="9" width="6" height="6" rx="1" fill="currentColor"/>)"},
        {"dot", R"(<circle cx="12" cy="12" r="5" fill="currentColor"/>)"},
        {"shield", R"(<path d="M12 3l8 3v6c0 4.5-3.4 8.3-8 9-4.6-.7-8-4.5-8-9V6z"/><path d="M8.5 12l2.5 2.5 4.5-5"/>)"},
    };
    return P;
}

using Key = std::tuple<QString, QString, int, double>;
std::map<Key, QPixmap>& cache() {
    static auto* c = new std::map<Key, QPixmap>;  // lives as long as the process
    return *c;
}

QString number_text(double v) { return QString::number(v, 'g', 15); }

// ---- pictures kept across starts ----
// What svg_pixmap() made is kept in the user's cache folder, one file for this registry and Qt
// build, and read back at later starts instead of parsing and drawing the SVG again. The file
// is mapped; a picture is copied out of it when first asked for. A file or picture that fails
// its check is ignored and made again.

constexpr char KEPT_MAGIC[8] = {'Z', 'I', 'C', 'O', 'N', 'S', '0', '1'};
constexpr int KEPT_MAX_SIZE = 512;                // logical pixels of one side
constexpr qint64 KEPT_MAX_FILE = qint64(64) << 20;

// The registry, the way pictures are made and the Qt that draws them.
const QByteArray& kept_tag() {
    static const QByteArray tag = [] {
        QCryptographicHash h(QCryptographicHash::Sha1);
        h.addData(KEPT_MAGIC, sizeof KEPT_MAGIC);
        h.addData(qVersion());
        for (const auto& [name, body] : registry()) {
            h.addData(name.toUtf8());
            h.addData("\0", 1);
            h.addData(body.toUtf8());
            h.addData("\0", 1);
        }
        h.addData(icon_document(QStringLiteral("x"), QStringLiteral("#000"), 1).toUtf8());
        return h.result().toHex().left(16);
    }();
    return tag;
}

// Empty when no icons are kept.
QString kept_dir() { return paint_cache::file(paint_cache::Kept::Icons, QStringLiteral("icons")); }

QString kept_name() { return QStringLiteral("icons-") + QString::fromLatin1(kept_tag()) + QStringLiteral(".bin"); }

using zuvo::kept::check_of;
using zuvo::kept::put;

void put_text(QByteArray& out, const QString& s) {
    const QByteArray u = s.toUtf8();
    put<quint16>(out, quint16(u.size()));
    out.append(u);
}

struct IconReader : zuvo::kept::Reader {
    bool text(QString* s) {
        quint16 len = 0;
        if (!take(&len) || n - at < len) return false;
        *s = QString::fromUtf8(p + at, len);
        at += len;
        return true;
    }
};

struct KeptPicture {
    qint64 at = 0;  // of the pixels in the file
    qint32 side = 0;
    quint64 check = 0;
};

struct Kept {
    bool read = false;
    QFile file;                 // open and mapped while the process runs
    const char* data = nullptr;  // the mapped file
    qint64 size = 0;
    std::map<Key, KeptPicture> index;
    bool changed = false;  // pictures were made that the file lacks
    int drawn = 0;          // pictures svg_pixmap() drew
};

Kept& kept() {
    static auto* k = new Kept;  // lives as long as the process
    return *k;
}

// The index of the kept file, or none when it is missing, foreign, cut short or damaged.
void read_kept(Kept& k) {
    k.read = true;
    if (kept_dir().isEmpty()) return;
    const QString path = kept_dir() + QLatin1Char('/') + kept_name();
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink()) return;
    k.file.setFileName(path);
    if (!k.file.open(QIODevice::ReadOnly)) return;
    const qint64 size = k.file.size();
    if (size < qint64(sizeof KEPT_MAGIC) || size > KEPT_MAX_FILE) return;
    const uchar* mapped = k.file.map(0, size);
    if (!mapped) return;
    IconReader r{reinterpret_cast<const char*>(mapped), size};
    char magic[sizeof KEPT_MAGIC];
    char tag[16];
    quint32 count = 0, index_end = 0;
    if (!r.take(&magic) || std::memcmp(magic, KEPT_MAGIC, sizeof magic) != 0) return;
    if (!r.take(&tag) || QByteArray(tag, sizeof tag) != kept_tag()) return;
    if (!r.take(&count) || !r.take(&index_end)) return;
    if (index_end > size - 8 || index_end < r.at) return;
    quint64 index_check = 0;
    IconReader c{r.p, size, index_end};
    if (!c.take(&index_check) || index_check != check_of(r.p, index_end)) return;
    r.n = index_end;
    const qint64 pixels_from = qint64(index_end) + 8;
    std::map<Key, KeptPicture> index;
    for (quint32 i = 0; i < count; ++i) {
        QString name, color;
        qint32 side = 0;
        double stroke = 0;
        KeptPicture pic;
        if (!r.text(&name) || !r.text(&color) || !r.take(&side) || !r.take(&stroke) || !r.take(&pic.at) ||
            !r.take(&pic.check))
            return;
        if (side <= 0 || side > KEPT_MAX_SIZE || !has_icon(name)) return;
        pic.side = side;
        const qint64 bytes = qint64(2 * side) * (2 * side) * 4;
        if (pic.at < pixels_from || pic.at > size || size - pic.at < bytes) return;
        index[Key{name, color, side, stroke}] = pic;
    }
    if (r.at != index_end) return;
    k.data = r.p;
    k.size = size;
    k.index = std::move(index);
}

// The kept picture under `key`, or a null one when the file lacks it or it fails its check.
QPixmap kept_picture(const Key& key) {
    Kept& k = kept();
    if (!k.read) read_kept(k);
    const auto it = k.index.find(key);
    if (it == k.index.end()) return QPixmap();
    const KeptPicture& pic = it->second;
    const int px = 2 * pic.side;
    const qint64 bytes = qint64(px) * px * 4;
    if (check_of(k.data + pic.at, bytes) != pic.check) {
        k.index.erase(it);
        return QPixmap();
    }
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return QPixmap();
    for (int y = 0; y < px; ++y) std::memcpy(img.scanLine(y), k.data + pic.at + qint64(y) * px * 4, size_t(px) * 4);
    QPixmap pm = QPixmap::fromImage(std::move(img));
    pm.setDevicePixelRatio(2);
    return pm;
}

}  // namespace

QStringList icon_names() {
    QStringList out;
    for (const auto& kv : registry()) out << kv.first;
    return out;
}

bool has_icon(const QString& name) {
    for (const auto& kv : registry())
        if (kv.first == name) return true;
    return false;
}

const QString& icon_markup(const QString& name) {
    for (const auto& kv : registry())
        if (kv.first == name) return kv.second;
    throw std::out_of_range("no icon named " + name.toStdString());
}

QString icon_document(const QString& name, const QString& color, double stroke) {
    QString body = icon_markup(name);
    body.replace(QStringLiteral("currentColor"), color);
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"") +
           color + QStringLiteral("\" stroke-width=\"") + number_text(stroke) +
           QStringLiteral("\" stroke-linecap=\"round\" stroke-linejoin=\"round\">") + body +
           QStringLiteral("</svg>");
}

const QPixmap& svg_pixmap(const QString& name, const QString& color, int size, double stroke) {
    auto& c = cache();
    const Key key{name, color, size, stroke};
    const auto it = c.find(key);
    if (it != c.end()) return it->second;

    QPixmap pm = kept_picture(key);
    if (pm.isNull()) {
        pm = svg_render(name, color, size, stroke);
        kept().changed = true;
        ++kept().drawn;
    }
    return c.emplace(key, std::move(pm)).first->second;
}

bool keep_icons() {
    Kept& k = kept();
    if (!k.changed) return true;
    if (kept_dir().isEmpty()) return false;  // nothing is kept
    if (!k.read) read_kept(k);
    struct Entry {
        const Key* key;
        const char* pixels;
        qint64 bytes;
        QImage img;  // holds the pixels of a picture made here
    };
    std::vector<Entry> entries;
    for (const auto& [key, pm] : cache()) {
        const int side = std::get<2>(key);
        if (side <= 0 || side > KEPT_MAX_SIZE || pm.devicePixelRatio() != 2 || pm.size() != QSize(2 * side, 2 * side))
            continue;
        QImage img = pm.toImage();
        if (img.format() != QImage::Format_ARGB32_Premultiplied || img.bytesPerLine() != img.width() * 4) continue;
        const char* px = reinterpret_cast<const char*>(img.constBits());
        entries.push_back({&key, px, qint64(img.sizeInBytes()), std::move(img)});
    }
    // Pictures of the file not asked for in this run stay in it.
    for (const auto& [key, pic] : k.index) {
        if (cache().count(key)) continue;
        const qint64 bytes = qint64(2 * pic.side) * (2 * pic.side) * 4;
        if (check_of(k.data + pic.at, bytes) != pic.check) continue;
        entries.push_back({&key, k.data + pic.at, bytes, QImage()});
    }
    QByteArray index;
    std::vector<qint64> at_fields;
    for (const Entry& e : entries) {
        const auto& [name, color, side, stroke] = *e.key;
        put_text(index, name);
        put_text(index, color);
        put<qint32>(index, side);
        put<double>(index, stroke);
        at_fields.push_back(qint64(sizeof KEPT_MAGIC) + 16 + 8 + index.size());
        put<qint64>(index, 0);
        put<quint64>(index, check_of(e.pixels, e.bytes));
    }
    QByteArray out;
    out.append(KEPT_MAGIC, sizeof KEPT_MAGIC);
    out.append(kept_tag());
    put<quint32>(out, quint32(entries.size()));
    const qint64 index_end = out.size() + 4 + index.size();
    if (index_end > KEPT_MAX_FILE) return false;
    put<quint32>(out, quint32(index_end));
    out.append(index);
    qint64 pixels_at = index_end + 8;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(out.data() + at_fields[i], &pixels_at, sizeof pixels_at);
        pixels_at += entries[i].bytes;
    }
    if (pixels_at > KEPT_MAX_FILE) return false;
    put<quint64>(out, check_of(out.constData(), out.size()));
    for (const Entry& e : entries) out.append(e.pixels, int(e.bytes));

    const QString dir = kept_dir();
    if (!QDir().mkpath(dir)) return false;
    const QString path = dir + QLatin1Char('/') + kept_name();
    // A link in the file's place is replaced, not written through.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) return false;
    if (!zuvo::write_file_atomic(path, out)) return false;
    // The mapping of the old file stays good: the rename left its pages with us.
    k.changed = false;
    QDir d(dir);
    for (const QString& old : d.entryList({QStringLiteral("icons-*.bin")}, QDir::Files))
        if (old != kept_name()) d.remove(old);
    return true;
}

QPixmap svg_render(const QString& name, const QString& color, int size, double stroke) {
    QSvgRenderer renderer(icon_document(name, color, stroke).toUtf8());
    QPixmap pm(2 * size, 2 * size);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, 2 * size, 2 * size));
    }
    // The same pixels without the paint engine the painting left behind (its buffers stay as
    // long as the picture).
    pm = pm.copy();
    pm.setDevicePixelRatio(2);
    return pm;
}

QIcon svg_icon(const QString& name, const QString& color, int size, double stroke) {
    return QIcon(svg_pixmap(name, color, size, stroke));
}

int _pix_cache_size() { return int(cache().size()); }

int _icons_drawn() { return kept().drawn; }

void _forget_icons() {
    cache().clear();
    Kept& k = kept();
    k.index.clear();
    k.data = nullptr;
    k.size = 0;
    k.file.close();
    k.read = false;
    k.changed = false;
}

}  // namespace skelda
