#pragma once
// Image reading by the model with an OCR fallback, the webcam photo and the screenshot.
#include <QString>
#include <QThread>
#include <functional>
#include <optional>
#include <vector>

namespace trevix {

// The model's description of an image; a failure text when that fails. Never throws.
QString _analyze_image_with_gemini(const QString& image_path, const QString& prompt);
// The text in an image: the model first, Tesseract when the model's answer is not taken.
QString extract_text_from_image(const QString& image_path);
// True for a model answer that is not taken as the reading: empty, or "error" (any case) among
// its first 20 characters, as every failure text of _analyze_image_with_gemini has.
bool is_image_reader_failure(const QString& text);
// Tesseract over an image, grey, engine defaults; empty when it finds nothing. Throws on failure.
QString tesseract_text(const QString& image_path);

// One webcam photo on a thread of its own: exactly one of the signals per run.
class WebcamThread : public QThread {
    Q_OBJECT
public:
    explicit WebcamThread(const QString& save_dir);

signals:
    void sig_ok(const QString& path);
    void sig_error(const QString& error);

protected:
    void run() override;

private:
    QString dir_;
};

class ScreenCapture {
public:
    ScreenCapture() = delete;
    // The path written, or none when every method failed.
    static std::optional<QString> capture(const QString& save_path = QString());

    struct Method {
        QString label;
        std::function<bool()> loaded;
        std::function<void(const QString& path)> save;  // throws on failure
    };
    static std::vector<Method> methods();
    static void set_methods(std::vector<Method> methods);  // empty restores the built-in ones
};

}  // namespace trevix
