#include <QBuffer>
#include <QDir>
#include <QTemporaryFile>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <memory>

#include "oraclet/oraclet.h"
#include "trevix/files.h"
#include "trevix/module.h"
#include "trevix/vision.h"
#include "zuvo/log.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"

namespace trevix {

namespace {

void say(const QString& text) { zuvo::log_line(QStringLiteral("[Vision]"), text); }

const char* const NO_KEY = "API key not set. AI model cannot analyze image without key.";

QString ocr_failed() { return QStringLiteral("OCR failed. Install: sudo apt install tesseract-ocr tesseract-ocr-eng"); }

QString mime_for(const QString& path) {
    const QString suffix = extension_of(path).mid(1);
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("png")) return QStringLiteral("image/png");
    if (suffix == QLatin1String("bmp")) return QStringLiteral("image/bmp");
    if (suffix == QLatin1String("gif")) return QStringLiteral("image/gif");
    if (suffix == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (suffix == QLatin1String("heic")) return QStringLiteral("image/heic");
    if (suffix == QLatin1String("heif")) return QStringLiteral("image/heif");
    return QStringLiteral("image/jpeg");
}

// The model takes only these types inline; anything else is refused with HTTP 400.
bool service_takes(const QString& path) {
    static const QStringList taken = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif")};
    return taken.contains(extension_of(path).mid(1));
}

QByteArray as_png(const QByteArray& bytes) {
    QImage img;
    if (!img.loadFromData(bytes)) throw std::runtime_error("cannot identify image file");
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "PNG")) throw std::runtime_error("PNG encoding failed");
    return out;
}

QByteArray shrink(const QByteArray& bytes) {
    QImage img;
    if (!img.loadFromData(bytes)) throw std::runtime_error("cannot identify image file");
    img = img.convertToFormat(QImage::Format_RGB888);
    if (img.width() > 1600 || img.height() > 1600)
        img = img.scaled(1600, 1600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "JPEG", 85)) throw std::runtime_error("JPEG encoding failed");
    return out;
}

}  // namespace

bool is_image_reader_failure(const QString& text) {
    // The reader's own failure texts say "error" early on; a reading that does is distrusted too.
    return text.isEmpty() || zuvo::cut_chars(text, 20).toLower().contains(QLatin1String("error"));
}

QString _analyze_image_with_gemini(const QString& image_path, const QString& prompt) {
    const QString key = api_key();
    if (key.isEmpty()) {
        say(QStringLiteral("Error: API Key not set"));
        return QLatin1String(NO_KEY);
    }
    try {
        QFile f(image_path);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("[Errno 2] " + zuvo::u8(f.errorString()) + ": '" + zuvo::u8(image_path) + "'");
        QByteArray bytes = f.readAll();
        QString mime = mime_for(image_path);
        bool shrunk = false;
        if (bytes.size() > 307200) {
            try {
                bytes = shrink(bytes);
                mime = QStringLiteral("image/jpeg");
                shrunk = true;
            } catch (const std::exception& e) {
                say(QStringLiteral("compress skipped: ") + QString::fromUtf8(e.what()));
            }
        }
        if (!shrunk && !service_takes(image_path)) {
            bytes = as_png(bytes);
            mime = QStringLiteral("image/png");
        }
        Json text_part = Json::object();
        text_part["text"] = zuvo::u8(prompt);
        Json inline_data = Json::object();
        inline_data["mime_type"] = zuvo::u8(mime);
        inline_data["data"] = bytes.toBase64().toStdString();
        Json image_part = Json::object();
        image_part["inline_data"] = std::move(inline_data);
        Json content = Json::object();
        content["parts"] = Json::array({text_part, image_part});
        Json config = Json::object();
        config["temperature"] = 0.4;
        config["topK"] = 32;
        config["topP"] = 1;
        config["maxOutputTokens"] = 2048;
        Json body = Json::object();
        body["contents"] = Json::array({content});
        body["generationConfig"] = std::move(config);

        say(QStringLiteral("Sending to Gemini: %1 (%2 KB)").arg(QFileInfo(image_path).fileName()).arg(bytes.size() / 1024));
        const Json response = oraclet::generate(body, key, 60).first;

        QStringList texts;
        const auto cands = response.is_object() ? response.find("candidates") : response.end();
        if (response.is_object() && cands != response.end() && cands->is_array() && !cands->empty()) {
            const Json& first = (*cands)[0];
            if (!first.is_object()) throw std::runtime_error("'" + first.dump() + "' has no attribute 'get'");
            const Json content_v = first.value("content", Json::object());
            const Json parts = content_v.is_object() ? content_v.value("parts", Json::array()) : Json::array();
            for (const Json& p : parts) {
                const Json t = p.is_object() ? p.value("text", Json("")) : Json("");
                texts << (t.is_string() ? zuvo::qs(t.get<std::string>()) : py_str(t));
            }
        }
        const QString answer = zuvo::strip(texts.join(QLatin1Char(' ')));
        if (!answer.isEmpty()) {
            say(QStringLiteral("Analysis success"));
            return answer;
        }
        QString message = QStringLiteral("Unknown API error");
        if (response.is_object()) {
            const auto err = response.find("error");
            if (err != response.end() && err->is_object()) {
                const auto m = err->find("message");
                if (m != err->end()) message = py_str(*m);
            }
        }
        say(QStringLiteral("API Error: ") + message);
        return QStringLiteral("Vision API Error: ") + message;
    } catch (const std::exception& e) {
        const QString why = zuvo::scrub_secrets(QString::fromUtf8(e.what()));
        say(QStringLiteral("Exception: ") + why);
        return QStringLiteral("Vision system error: ") + why;
    }
}

QString tesseract_text(const QString& image_path) {
    QImage img(image_path);
    if (img.isNull()) throw std::runtime_error("cannot identify image file '" + zuvo::u8(image_path) + "'");
    img = img.convertToFormat(QImage::Format_Grayscale8);
    auto& runner = zuvo::platform::program_runner();
    const QString exe = runner.find(QStringLiteral("tesseract"));
    if (exe.isEmpty()) throw std::runtime_error("tesseract is not installed or it's not in your PATH");
    QTemporaryFile gray(QDir(QDir::tempPath()).filePath(QStringLiteral("ocrXXXXXX.png")));
    if (!gray.open() || !img.save(&gray, "PNG")) throw std::runtime_error("cannot write the grey image");
    gray.close();
    // The engine runs as its own process, with its own defaults.
    const auto out = runner.run(exe, {gray.fileName(), QStringLiteral("stdout")}, 120000);
    if (out.timed_out) throw std::runtime_error("tesseract timed out");
    if (!out.succeeded()) throw std::runtime_error(zuvo::u8(zuvo::strip(QString::fromUtf8(out.err))));
    return QString::fromUtf8(out.out);
}

QString extract_text_from_image(const QString& image_path) {
    if (!QFileInfo::exists(image_path)) return QStringLiteral("Image not found: ") + image_path;
    if (!api_key().isEmpty()) {
        const QString answer = _analyze_image_with_gemini(
            image_path, QStringLiteral("Extract ALL text from this image exactly as written. If it is a question paper, "
                                       "list every question numbered. Return only extracted text, no commentary."));
        if (!is_image_reader_failure(answer)) return answer;
    }
    if (!flags().OCR_OK || !flags().IMAGING_OK) return ocr_failed();
    try {
        const QString text = zuvo::strip(tesseract_text(image_path));
        if (!text.isEmpty()) return text;
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[OCR]"), QString::fromUtf8(e.what()));
    }
    return ocr_failed();
}

}  // namespace trevix
#include "trevix/moc_vision.cpp"
