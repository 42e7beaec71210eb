#include "skelda/theme.h"
#include "skelda/paint_cache.h"
#include "skelda/style.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QPixmap>
#include <cmath>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <dlfcn.h>
#include <stdexcept>

namespace skelda {

namespace {

// <folder of the kit's own library, links resolved>/ovix_modules/assets, and nowhere else.
QString assets_path() {
    QString file;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&assets_path), &info) && info.dli_fname)
        file = QString::fromLocal8Bit(info.dli_fname);
    else
        file = QStringLiteral("/proc/self/exe");  // linked into the program itself
    const QFileInfo lib(file);
    const QString canonical = lib.canonicalFilePath();
    return QFileInfo(canonical.isEmpty() ? lib.absoluteFilePath() : canonical).absolutePath() +
           QStringLiteral("/ovix_modules/assets");
}

bool g_fonts_loaded = false;

}  // namespace

// Defined in this order in one file: everything below that is derived from T sees it built.
const Palette T = {
    QStringLiteral("#07060A"),
    QStringLiteral("#0A090D"),
    QStringLiteral("#0E0C11"),
    QStringLiteral("#131016"),
    QStringLiteral("rgba(255,255,255,0.08)"),
    QStringLiteral("rgba(255,46,67,0.55)"),
    QStringLiteral("#FF2E43"),
    QStringLiteral("#B3122A"),
    QStringLiteral("rgba(255,46,67,0.16)"),
    QStringLiteral("#F4F3F6"),
    QStringLiteral("#9C99A4"),
    QStringLiteral("#6C6975"),
    QStringLiteral("#2BD66B"),
    QStringLiteral("#27B5E6"),
    QStringLiteral("#2A8BE8"),
};

const QString ASSETS = assets_path();

// Derived from T once; lives here so that T is surely built first.
const QString SLIDER_CSS =
    QStringLiteral("QSlider::groove:horizontal{height:6px;background:rgba(255,255,255,0.10);border-radius:3px;}") +
    QStringLiteral("\n    QSlider::sub-page:horizontal{background:") + T.red +
    QStringLiteral(";border-radius:3px;}") +
    QStringLiteral("\n    QSlider::handle:horizontal{width:18px;height:18px;margin:-6px 0;border-radius:9px;"
                   "background:#fff;border:2px solid ") +
    T.red + QStringLiteral(";}");


const bool HAS_SYSINFO = QFileInfo(QStringLiteral("/proc/stat")).isReadable() &&
                         QFileInfo(QStringLiteral("/proc/meminfo")).isReadable();

const QString FONT = QStringLiteral("'Poppins','Segoe UI Variable','Segoe UI',Arial,sans-serif");

std::vector<std::pair<QString, const QString*>> Palette::items() const {
    return {{QStringLiteral("bg"), &bg},           {QStringLiteral("bg_side"), &bg_side},
            {QStringLiteral("panel"), &panel},     {QStringLiteral("panel2"), &panel2},
            {QStringLiteral("line"), &line},       {QStringLiteral("line_red"), &line_red},
            {QStringLiteral("red"), &red},         {QStringLiteral("red_deep"), &red_deep},
            {QStringLiteral("red_soft"), &red_soft}, {QStringLiteral("text"), &text},
            {QStringLiteral("muted"), &muted},     {QStringLiteral("dim"), &dim},
            {QStringLiteral("green"), &green},     {QStringLiteral("cyan"), &cyan},
            {QStringLiteral("blue"), &blue}};
}

bool Palette::contains(const QString& key) const {
    for (const auto& kv : items())
        if (kv.first == key) return true;
    return false;
}

const QString& Palette::operator[](const QString& key) const {
    for (const auto& kv : items())
        if (kv.first == key) return *kv.second;
    throw std::out_of_range("no palette colour named " + key.toStdString());
}

QString F(double weight, double size) {
    const double scaled = size * 0.94;
    int px = 9;
    if (std::isfinite(scaled)) {
        const double r = std::nearbyint(scaled);  // ties to even under the default rounding mode
        if (r >= 9) px = r > 1e6 ? 1000000 : int(r);
    } else if (scaled > 0) {
        px = 1000000;
    }
    const long long wt = std::isfinite(weight) ? (long long)std::trunc(weight) : 400;
    return QStringLiteral("font-family:'Poppins','Segoe UI',Arial,sans-serif;font-size:") +
           QString::number(px) + QStringLiteral("px;font-weight:") + QString::number(wt) +
           QStringLiteral(";");
}

QStringList _ttf_files(const QString& folder) {
    QDir dir(folder);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    QStringList out;
    // "*.ttf" in any case; compared by hand, as a name filter would compile a regular expression
    for (const QFileInfo& fi : dir.entryInfoList())
        if (fi.fileName().endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive)) out << fi.absoluteFilePath();
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

std::vector<int> _register_fonts_in(const QString& folder) {
    std::vector<int> ids;
    if (!QFileInfo(folder).isDir()) return ids;
    for (const QString& path : _ttf_files(folder)) ids.push_back(QFontDatabase::addApplicationFont(path));
    return ids;
}

std::vector<int> load_fonts() {
    if (g_fonts_loaded) return {};
    const QString folder = ASSETS + QStringLiteral("/fonts");
    g_fonts_loaded = true;
    return _register_fonts_in(folder);
}

QString girl_file() { return ASSETS + QStringLiteral("/zuvo_girl.png"); }

QString logo_file() { return ASSETS + QStringLiteral("/zuvo_logo.png"); }

namespace {

// The picture as a pixmap holds it (premultiplied where it has alpha), read from its file.
QImage read_picture(const QString& file) {
    QImage img;
    const QByteArray suffix = QFileInfo(file).suffix().toLower().toLatin1();
    if (suffix == "png") {
        // Qt's own PNG reader. Guessing the format would first load every image format plugin
        // of the system to ask whether it reads PNG.
        QImageReader reader(file, suffix);
        reader.setAutoDetectImageFormat(false);
        img = reader.read();
    } else {
        img = QImage(file);
    }
    if (img.hasAlphaChannel() && img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

std::mutex ahead_mutex;
// Never destroyed: a read nobody took goes with the application object (below), while the
// picture classes are still there.
std::map<QString, std::shared_future<QImage>>& ahead() {
    static auto* m = new std::map<QString, std::shared_future<QImage>>;
    return *m;
}

void drop_reads_ahead() {
    std::map<QString, std::shared_future<QImage>> left;
    {
        std::lock_guard<std::mutex> lock(ahead_mutex);
        left.swap(ahead());
    }
    for (auto& [file, read] : left) read.wait();
}

}  // namespace

void read_picture_ahead(const QString& file) {
    std::lock_guard<std::mutex> lock(ahead_mutex);
    if (ahead().count(file)) return;
    static const bool dropped_at_end = [] {
        qAddPostRoutine(&drop_reads_ahead);
        return true;
    }();
    Q_UNUSED(dropped_at_end);
    ahead()[file] = std::async(std::launch::async, [file] { return read_picture(file); }).share();
}

QPixmap scaled_picture(const QString& file, int h) {
    struct Kept {
        QString file;
        int h;
        QPixmap pm;
    };
    static std::deque<Kept> kept;  // the newest first
    const bool keeping = paint_cache::keeps(paint_cache::Kept::Scaled);
    if (!keeping) kept.clear();
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->h == h && it->file == file) {
            Kept k = *it;
            kept.erase(it);
            kept.push_front(k);
            return k.pm;
        }
    // Read as an image: a pixmap read from a file would stay in the pixmap cache whole.
    std::shared_future<QImage> read;
    {
        std::lock_guard<std::mutex> lock(ahead_mutex);
        const auto it = ahead().find(file);
        if (it != ahead().end()) {
            read = it->second;
            ahead().erase(it);
        }
    }
    const QPixmap whole = QPixmap::fromImage(read.valid() ? read.get() : read_picture(file));
    if (whole.isNull()) return QPixmap();
    QPixmap pm = whole.scaledToHeight(h, Qt::SmoothTransformation);
    if (keeping) kept.push_front({file, h, pm});
    if (kept.size() > 3) kept.pop_back();
    return pm;
}

}  // namespace skelda
