#pragma once
// Screen reading: the OCR engine (an outside program), captures of the screen or the window in
// front, three OCR passes, the model's eyes, the screen and debugging tools and the proactive
// watcher. Every blocking call here runs on the pool through the dispatcher.
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

namespace dernwick {

// ---- OCR engine ----
// Looks for the engine: four fixed install paths (a folder there counts), then the search path.
// A find overwrites HAS_TESS and TESS_CMD together; a miss changes neither.
bool _setup_tesseract();
// What this build linked: the engine is run as a program and QImage is always there. Nothing
// is ever installed at run time.
bool _ensure_ocr_binding();
bool _ensure_imaging();
// winget, then Chocolatey (120 s each), then the manual-install text.
QString _install_tesseract_auto();
QString ocr_install();
QString check_ocr_status();

// ---- capture ----
// Where the pixels come from; tests install a fake.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // The capture facility: `region` in desktop pixels, or the whole first monitor when none.
    // Throws when it cannot grab.
    virtual QImage capture(const std::optional<QRect>& region) = 0;
    // The fallback full-screen screenshot; throws when it fails.
    virtual QImage screenshot() = 0;
};
ScreenSource& screen_source();
void set_screen_source(ScreenSource* source);  // nullptr restores the QScreen one

// The window in front as {left, top, width, height}: left/top clamped at 0, at least 100 × 100.
// None when there is no window system.
std::optional<QRect> _get_active_hwnd_rect();
// The window in front's title, trimmed; empty when it cannot be read.
QString _active_window_title();
// An RGB image of `region` (none or empty: the first monitor); a null image when no capture
// method is there. An error of the fallback screenshot or its crop reaches the caller.
QImage _take_screenshot(const std::optional<QRect>& region = std::nullopt);

// ---- OCR and the model ----
// The three passes' images, exposed for tests: enlarged, grey, inverted below mean 100,
// contrast 2.5 — and enlarged, black and white at 128.
QImage _ocr_pass2_image(const QImage& image);
QImage _ocr_pass3_image(const QImage& image);
// The best of three engine passes, "" on no image, no engine or no text.
QString _ocr_with_tesseract(const QImage& image);
// The engine command the passes run (process-wide): "tesseract" until a path was set.
QString _ocr_engine_command();
QString _img_to_b64(const QImage& image);
// One question to the model, with an image first when `image_b64` is not empty; "" on any
// failure (logged as "[Gemini] ...").
QString _ask_gemini(const QString& prompt, const QString& image_b64 = QString());

// ---- screen reading tools ----
QImage _grab();
QString read_screen(const QString& region = QStringLiteral("full"));
QString read_active_window();

// ---- debugging tools ----
bool _open_in_vscode(const QString& filepath, int line = 1);
// Writes the fix after a backup; the backup written, or none when nothing was written.
std::optional<QString> _apply_fix_to_file(const QString& filepath, const QString& original_code,
                                          const QString& fixed_code);
QString _offline_error_fix(const QString& error_text);
QString debug_screenshot(const QString& save_path = QString());
QString debug_error(const QString& error_text = QString(), const QString& file_path = QString(),
                    bool take_screenshot = true);
QString debug_apply_fix(const QString& file_path, const QString& fixed_code,
                        const QString& original_code = QString(), bool open_vscode = true);
QString debug_run_and_check(const QString& file_path);

// ---- proactive mode ----
QString _suggest_from_context(const QString& title);
QString _screen_hash();
QString proactive_on();
QString proactive_off();
QString proactive_check();
// Watcher threads still running, and the watcher's memory cleared (tests).
int _proactive_watchers();
void _proactive_reset_state();

}  // namespace dernwick
