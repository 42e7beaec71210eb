// The OCR engine's look-up, install and report; screen captures, the three OCR passes, base64
// images and one-shot model questions.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "cv/cv_ops.h"
#include "dernwick/module.h"
#include "dernwick/screen.h"
#include "oraclet/oraclet.h"
#include "zuvo/log.h"
#include "zuvo/os.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace dernwick {

namespace {

using zuvo::platform::program_runner;

QString env_text(const char* name) { return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString(); }

// Path components joined the way the platform joins them; an empty first part leaves a
// relative path.
QString join(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(zuvo::platform::is_windows() ? QLatin1Char('\\') : QLatin1Char('/'));
}

QStringList engine_candidates() {
    return {QStringLiteral("C:\\Program Files\\Tesseract-OCR\\tesseract.exe"),
            QStringLiteral("C:\\Program Files (x86)\\Tesseract-OCR\\tesseract.exe"),
            join({env_text("LOCALAPPDATA"), QStringLiteral("Programs"), QStringLiteral("Tesseract-OCR"),
                  QStringLiteral("tesseract.exe")}),
            join({env_text("USERPROFILE"), QStringLiteral("AppData"), QStringLiteral("Local"),
                  QStringLiteral("Tesseract-OCR"), QStringLiteral("tesseract.exe")})};
}

// The engine on the search path: "where" on Windows, the runner's look-up elsewhere.
QString engine_on_path() {
    auto& runner = program_runner();
    if (!zuvo::platform::is_windows()) return runner.find(QStringLiteral("tesseract"));
    zuvo::platform::RunOptions o;
    o.program = QStringLiteral("where");
    o.args = QStringList{QStringLiteral("tesseract")};
    o.timeout_ms = -1;
    const auto out = runner.run(o);
    const QString text = zuvo::strip(QString::fromLocal8Bit(out.out));
    if (!out.succeeded() || text.isEmpty()) return QString();
    return text.split(QLatin1Char('\n')).front().remove(QLatin1Char('\r'));
}

bool install_with(const QString& program, const QStringList& args) {
    zuvo::platform::RunOptions o;
    o.program = program;
    o.args = args;
    o.timeout_ms = 120000;
    return program_runner().run(o).succeeded();
}

QString pad(const QString& label) { return label.leftJustified(16, QLatin1Char(' ')) + QStringLiteral(": "); }

// ---- the engine command of the passes ----
std::mutex engine_mutex;
QString& engine_command() {
    static QString cmd = QStringLiteral("tesseract");
    return cmd;
}

// ---- capture through QScreen ----
class QtScreenSource : public ScreenSource {
public:
    QImage capture(const std::optional<QRect>& region) override {
        QScreen* screen = first_screen();
        QRect r = region ? *region : screen->geometry();
        const QPixmap shot = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        if (shot.isNull()) throw std::runtime_error("the screen could not be grabbed");
        return shot.toImage();
    }
    QImage screenshot() override {
        QScreen* screen = first_screen();
        const QRect all = screen->virtualGeometry();
        const QPixmap shot = screen->grabWindow(0, all.x(), all.y(), all.width(), all.height());
        if (shot.isNull()) throw std::runtime_error("the screenshot could not be taken");
        return shot.toImage();
    }

private:
    static QScreen* first_screen() {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw std::runtime_error("no screen: not a GUI application");
        const auto screens = QGuiApplication::screens();
        if (screens.isEmpty()) throw std::runtime_error("no screen");
        return screens.front();
    }
};

std::atomic<ScreenSource*> installed_source{nullptr};

struct EngineMissing {};

// One run of the engine on an image: the text trimmed. Throws EngineMissing when the program
// cannot be started.
QString run_engine(const QString& command, const QImage& image) {
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    const QString png = dir.filePath(QStringLiteral("pass.png"));
    if (!image.save(png, "PNG")) throw std::runtime_error("the image could not be written");
    zuvo::platform::RunOptions o;
    o.program = command;
    o.args = QStringList{png, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("6"), QStringLiteral("--oem"),
              QStringLiteral("3")};
    o.timeout_ms = 120000;
    const auto out = program_runner().run(o);
    if (!out.started) throw EngineMissing{};
    if (!out.succeeded()) throw std::runtime_error(zuvo::u8(zuvo::strip(QString::fromUtf8(out.err))));
    return zuvo::strip(QString::fromUtf8(out.out));
}

}  // namespace

// ---- engine set-up ----

bool _setup_tesseract() {
    const QStringList candidates = engine_candidates();
    for (const QString& c : candidates) {
        if (QFileInfo::exists(c)) {
            set_tesseract(true, c);
            return true;
        }
    }
    QString found;
    try {
        found = engine_on_path();
    } catch (...) {
        return false;
    }
    if (found.isEmpty()) return false;
    set_tesseract(true, found);
    return true;
}

bool _ensure_ocr_binding() { return true; }
bool _ensure_imaging() { return true; }

QString _install_tesseract_auto() {
    if (install_with(QStringLiteral("winget"),
                     {QStringLiteral("install"), QStringLiteral("UB-Mannheim.TesseractOCR"), QStringLiteral("--silent"),
                      QStringLiteral("--accept-source-agreements"), QStringLiteral("--accept-package-agreements")})) {
        _setup_tesseract();
        return QStringLiteral("✅ Tesseract installed via winget!");
    }
    if (install_with(QStringLiteral("choco"), {QStringLiteral("install"), QStringLiteral("tesseract"), QStringLiteral("-y"),
                                               QStringLiteral("--no-progress")})) {
        _setup_tesseract();
        return QStringLiteral("✅ Tesseract installed via chocolatey!");
    }
    return QStringLiteral("⚠️ Auto-install failed. Manual install karo:\n"
                          "1. https://github.com/UB-Mannheim/tesseract/wiki se download karo\n"
                          "2. Install karo (default path: C:\\Program Files\\Tesseract-OCR\\)\n"
                          "3. KESMAR restart karo");
}

QString ocr_install() {
    _setup_tesseract();
    if (HAS_TESS()) return QStringLiteral("✅ Tesseract already installed:\n   ") + TESS_CMD();
    const QString installed = _install_tesseract_auto();
    _setup_tesseract();
    if (HAS_TESS())
        return QStringLiteral("✅ Tesseract install ho gaya!\n   Path: ") + TESS_CMD() +
               QStringLiteral("\n\nAb 'screen padho' bol sakte ho!");
    return installed + QStringLiteral("\n\nInstall ke baad KESMAR restart karo.");
}

QString check_ocr_status() {
    _setup_tesseract();
    const bool has = HAS_TESS();
    const QString cmd = TESS_CMD();
    const Facilities f = facilities();
    QStringList lines;
    lines << QStringLiteral("🔍 OCR Status Check:\n");
    lines << pad(QStringLiteral("Tesseract found")) + (has ? QStringLiteral("✅ YES") : QStringLiteral("❌ NO"));
    if (has) {
        lines << pad(QStringLiteral("Tesseract path")) + cmd;
        zuvo::platform::RunOptions o;
        o.program = cmd;
        o.args = QStringList{QStringLiteral("--version")};
        o.timeout_ms = 5000;
        const auto out = program_runner().run(o);
        if (out.started && !out.timed_out) {
            const QString so = QString::fromUtf8(out.out), se = QString::fromUtf8(out.err);
            const QString first = (so.isEmpty() ? se : so).split(QLatin1Char('\n')).front().remove(QLatin1Char('\r'));
            if (!first.isEmpty()) lines << pad(QStringLiteral("Version")) + first;
        }
    }
    lines << pad(QStringLiteral("OCR binding")) +
                 (_ensure_ocr_binding() ? QStringLiteral("✅ installed")
                                        : QStringLiteral("❌ not installed — apt install tesseract-ocr"));
    lines << pad(QStringLiteral("Qt (QImage)")) +
                 (f.HAS_IMAGING ? QStringLiteral("✅") : QStringLiteral("❌ apt install libqt5gui5"));
    lines << pad(QStringLiteral("Qt (screenshot)")) +
                 (f.HAS_SCREEN_CAPTURE ? QStringLiteral("✅") : QStringLiteral("⚠️ apt install libqt5gui5 (optional)"));
    lines << pad(QStringLiteral("XTest")) + (f.HAS_GUI ? QStringLiteral("✅") : QStringLiteral("⚠️ apt install libxtst6 (fallback)"));
    lines << pad(QStringLiteral("OpenCV")) + (f.HAS_ARRAYS ? QStringLiteral("✅") : QStringLiteral("⚠️ apt install libopencv-core406"));
    if (!has) {
        lines << QStringLiteral("\n❌ FIX: KESMAR se bolo 'ocr install karo'");
        lines << QStringLiteral("   Ya CMD mein: winget install UB-Mannheim.TesseractOCR");
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- capture ----

ScreenSource& screen_source() {
    static auto* qt = new QtScreenSource;  // the watcher may use it while the process ends
    ScreenSource* s = installed_source.load();
    return s ? *s : *qt;
}

void set_screen_source(ScreenSource* source) { installed_source.store(source); }

std::optional<QRect> _get_active_hwnd_rect() {
    try {
        auto& ws = zuvo::platform::window_system();
        if (!ws.available()) return std::nullopt;
        const auto w = ws.active();
        const QRect r = w ? w->rect : QRect();
        const int left = w ? r.left() : 0, top = w ? r.top() : 0;
        const int right = w ? r.left() + r.width() : 0, bottom = w ? r.top() + r.height() : 0;
        return QRect(std::max(left, 0), std::max(top, 0), std::max(right - left, 100), std::max(bottom - top, 100));
    } catch (...) {
        return std::nullopt;
    }
}

QString _active_window_title() {
    try {
        auto& ws = zuvo::platform::window_system();
        if (!ws.available()) return QString();
        const auto w = ws.active();
        return w ? zuvo::strip(w->title) : QString();
    } catch (...) {
        return QString();
    }
}

QImage _take_screenshot(const std::optional<QRect>& region) {
    const Facilities f = facilities();
    const bool whole = !region || region->isNull();
    if (f.HAS_SCREEN_CAPTURE && f.HAS_IMAGING) {
        try {
            const QImage shot = screen_source().capture(whole ? std::nullopt : region);
            if (!shot.isNull()) return shot.convertToFormat(QImage::Format_RGB888);
        } catch (...) {
            // falls back to the plain screenshot below
        }
    }
    if (!f.HAS_GUI) return QImage();
    QImage shot = screen_source().screenshot().convertToFormat(QImage::Format_RGB888);
    if (!whole) shot = shot.copy(*region);
    return shot;
}

// ---- passes ----

QImage _ocr_pass2_image(const QImage& image) { return cv_ops::ops().pass2(image); }

QImage _ocr_pass3_image(const QImage& image) { return cv_ops::ops().pass3(image); }

QString _ocr_engine_command() {
    std::lock_guard<std::mutex> lock(engine_mutex);
    return engine_command();
}

QString _ocr_with_tesseract(const QImage& image) {
    if (image.isNull()) return QString();
    if (!HAS_TESS()) _setup_tesseract();
    if (!_ensure_ocr_binding()) return QString();
    QString command;
    {
        std::lock_guard<std::mutex> lock(engine_mutex);
        const QString found = TESS_CMD();
        if (!found.isEmpty()) {
            engine_command() = found;
        } else {
            for (const QString& c : {QStringLiteral("C:\\Program Files\\Tesseract-OCR\\tesseract.exe"),
                                     QStringLiteral("C:\\Program Files (x86)\\Tesseract-OCR\\tesseract.exe")})
                if (QFileInfo::exists(c)) {
                    engine_command() = c;
                    break;
                }
        }
        command = engine_command();
    }
    try {
        const std::function<QImage()> passes[] = {[&] { return image; }, [&] { return _ocr_pass2_image(image); },
                                                  [&] { return _ocr_pass3_image(image); }};
        QStringList results;
        for (const auto& prepare : passes) {
            try {
                const QString text = run_engine(command, prepare());
                if (!text.isEmpty()) results << text;
            } catch (const EngineMissing&) {
                throw;
            } catch (...) {
                // a failing pass adds no text; the other passes still count
            }
        }
        QString best;
        for (const QString& r : results)
            if (zuvo::len_chars(r) > zuvo::len_chars(best)) best = r;
        return best;
    } catch (const EngineMissing&) {
        zuvo::log_line(QStringLiteral("[OCR]"), QStringLiteral("Tesseract not found. KESMAR se bolo: 'OCR install karo'"));
        return QString();
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[OCR]"), QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        return QString();
    }
}

QString _img_to_b64(const QImage& image) {
    if (image.isNull() || !facilities().HAS_IMAGING) return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("the image could not be encoded as PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QString _ask_gemini(const QString& prompt, const QString& image_b64) {
    const QString key = GEMINI_API_KEY();
    if (key.isEmpty() || !facilities().HAS_REQUESTS) return QString();
    try {
        zuvo::Json parts = zuvo::Json::array();
        if (!image_b64.isEmpty())
            parts.push_back({{"inline_data", {{"mime_type", "image/png"}, {"data", zuvo::u8(image_b64)}}}});
        parts.push_back({{"text", zuvo::u8(prompt)}});
        zuvo::Json payload = zuvo::Json::object();
        payload["contents"] = zuvo::Json::array({zuvo::Json{{"parts", parts}}});
        const auto answer = oraclet::generate(payload, key, 30);
        return oraclet::text_of(answer.first);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Gemini]"), QString::fromUtf8(e.what()));
        return QString();
    }
}

}  // namespace dernwick
