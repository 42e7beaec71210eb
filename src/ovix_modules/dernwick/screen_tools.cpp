// read_screen and read_active_window: a capture, the OCR passes, the kept lines.
#include <QDir>

#include "dernwick/module.h"
#include "dernwick/screen.h"
#include "dernwick/tasks.h"
#include "zuvo/image_file.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace dernwick {

namespace {

QString size_text(const QImage& image) {
    return QStringLiteral("(%1, %2)").arg(image.width()).arg(image.height());
}

QString kept_lines(const QString& text) {
    QStringList kept;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = zuvo::strip(line);
        if (zuvo::len_chars(t) >= 2) kept << t;
        if (kept.size() == 80) break;
    }
    return kept.join(QLatin1Char('\n'));
}

QRect region_box(const QString& region, int w, int h) {
    const QString r = region.toLower();
    auto box = [](int l, int t, int rr, int b) { return QRect(l, t, rr - l, b - t); };
    if (r == QLatin1String("top")) return box(0, 0, w, h / 2);
    if (r == QLatin1String("bottom")) return box(0, h / 2, w, h);
    if (r == QLatin1String("left")) return box(0, 0, w / 2, h);
    if (r == QLatin1String("right")) return box(w / 2, 0, w, h);
    if (r == QLatin1String("center")) return box(w / 4, h / 4, (3 * w) / 4, (3 * h) / 4);
    return box(0, 0, w, h);
}

}  // namespace

QImage _grab() {
    const Facilities f = facilities();
    if (f.HAS_SCREEN_CAPTURE && f.HAS_IMAGING) {
        try {
            const QImage shot = screen_source().capture(std::nullopt);
            if (!shot.isNull()) return shot.convertToFormat(QImage::Format_RGB888);
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[QScreen]"), QString::fromUtf8(e.what()));
        }
    }
    if (f.HAS_GUI) {
        try {
            return screen_source().screenshot().convertToFormat(QImage::Format_RGB888);
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[Screenshot GUI]"), QString::fromUtf8(e.what()));
        }
    }
    return QImage();
}

QString read_screen(const QString& region) {
    if (!HAS_TESS()) _setup_tesseract();
    if (!HAS_TESS())
        return QStringLiteral("❌ Tesseract OCR install nahi hai.\nKESMAR se bolo: 'OCR install karo'\n"
                              "Ya manually: winget install UB-Mannheim.TesseractOCR");
    const QImage shot = _grab();
    if (shot.isNull())
        return QStringLiteral("❌ Screenshot lena fail hua — XTest ya Qt screen capture install karo");
    zuvo::log_line(QStringLiteral("[Screen]"), QStringLiteral("Screenshot size: ") + size_text(shot));
    const QImage cropped = shot.copy(region_box(region, shot.width(), shot.height()));
    zuvo::log_line(QStringLiteral("[Screen]"), QStringLiteral("Cropped to: ") + size_text(cropped) +
                                                   QStringLiteral(" (") + region + QStringLiteral(")"));
    const QString text = _ocr_with_tesseract(cropped);
    zuvo::log_line(QStringLiteral("[Screen]"), QStringLiteral("OCR result length: ") + QString::number(zuvo::len_chars(text)));
    if (zuvo::len_chars(zuvo::strip(text)) < 3) {
        const QString path = QDir(DEBUG_DIR()).filePath(QStringLiteral("screen_debug.png"));
        if (!zuvo::platform::save_image_file(cropped, path, "PNG"))
            return QStringLiteral("❌ Screen pe koi text nahi mila aur screenshot save bhi nahi hua.");
        return QStringLiteral("❌ Screen pe koi text nahi mila.\n   Screenshot saved: ") + path +
               QStringLiteral("\n   Check karo ki Tesseract sahi install hua: ") + TESS_CMD();
    }
    return QStringLiteral("🖥️ Screen (") + region + QStringLiteral("):\n") + kept_lines(text);
}

QString read_active_window() {
    if (!HAS_TESS()) return QStringLiteral("❌ Tesseract install karo: 'ocr install karo' bolo");
    const QString title = _active_window_title();
    const QImage shot = _take_screenshot(_get_active_hwnd_rect());
    if (shot.isNull()) return read_screen(QStringLiteral("full"));
    const QString text = _ocr_with_tesseract(shot);
    if (zuvo::len_chars(zuvo::strip(text)) < 3) return read_screen(QStringLiteral("full"));
    return QStringLiteral("🪟 ") + title + QStringLiteral(":\n") + kept_lines(text);
}

}  // namespace dernwick
