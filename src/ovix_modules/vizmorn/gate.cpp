// The face check gate, the enrolled face store and the stand-alone start.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QStyleFactory>
#include <cstdio>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "vizmorn/face.h"
#include "vizmorn/gate.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace vizmorn {

namespace {

void say_gate(const QString& line) { zuvo::log_line(QString(), line); }
QString py_bool(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

std::mutex uploads_mutex;
std::vector<std::thread> uploads;

QString text_field(const Json& rec, const char* key) {
    if (!rec.is_object() || !rec.contains(key)) return QString();
    const Json& v = rec[key];
    return v.is_string() ? zuvo::qs(v.get<std::string>()) : QString();
}

// A face picture as the module stores it (JPEG) or a PNG; nothing else reaches a decoder (some
// of OpenCV's other readers abort the process on a damaged file).
cv::Mat decode_face(const QByteArray& bytes) {
    const bool jpeg = bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3));
    const bool png = bytes.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8));
    if (!jpeg && !png) return cv::Mat();
    try {
        return cv::imdecode(cv::Mat(1, bytes.size(), CV_8U, const_cast<char*>(bytes.constData())), cv::IMREAD_COLOR);
    } catch (...) {
        return cv::Mat();
    }
}

cv::Mat read_image(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return cv::Mat();
    return decode_face(f.readAll());
}

// The fingerprint of a readable lock record, or none (with the error line).
std::optional<QString> stored_fingerprint(const QString& lock_path) {
    try {
        QFile f(lock_path);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(zuvo::u8(f.errorString()));
        Json doc;
        if (!zuvo::json_parse(f.readAll().toStdString(), doc)) throw std::runtime_error("the record is not valid JSON");
        if (!doc.is_object()) throw std::runtime_error("the record is not a JSON object");
        return text_field(doc, "fingerprint");
    } catch (const std::exception& e) {
        say_gate(QStringLiteral("[Vizmorn] Lock check error: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// Enrols; true when a face was captured (and stored).
bool enrol(const QString& user, const QString& face_path, const QString& lock_path) {
    auto [ok, roi] = runners().enroll();
    if (ok && !roi.empty()) {
        _save_user_face(roi, user, face_path, lock_path);
        return true;
    }
    return false;
}

// A cloud record worth restoring: this machine's, of this user, decoding to a good face.
std::optional<QByteArray> usable_record(const std::optional<Json>& rec, const QString& user, const QString& fp) {
    if (!rec || !rec->is_object() || rec->empty()) return std::nullopt;
    const QString owner = text_field(*rec, "os_user");
    if (!owner.isEmpty() && owner != user) {
        say_gate(QStringLiteral("[Vizmorn] Firebase data belongs to '") + owner + QStringLiteral("', current user is '") +
            user + QStringLiteral("' \u2014 ignoring"));
        return std::nullopt;
    }
    const QString b64 = text_field(*rec, "face_b64");
    if (b64.isEmpty()) return std::nullopt;
    const QByteArray bytes = QByteArray::fromBase64(b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    bool good = !bytes.isEmpty() && text_field(*rec, "device_fp") == fp;
    if (good) {
        try {
            const cv::Mat img = decode_face(bytes);
            good = !img.empty() && _check_face_quality(img).ok;
        } catch (...) {
            good = false;
        }
    }
    if (!good) {
        say_gate(QStringLiteral("[Vizmorn] Firebase face not usable \u2014 ignoring"));
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

Runners& runners() {
    static Runners r;
    return r;
}

void reset_runners() { runners() = Runners(); }

void _save_user_face(const cv::Mat& roi, const QString& os_user, const QString& face_path, const QString& lock_path) {
    try {
        if (!QDir().mkpath(module().FACE_DIR)) throw std::runtime_error("cannot create " + zuvo::u8(module().FACE_DIR));
        const Quality q = _check_face_quality(roi);
        say_gate(QStringLiteral("[SaveFace] Quality: ok=") + py_bool(q.ok) + QStringLiteral(" reason=") + q.reason +
            QStringLiteral(" score=") + QString::number(q.score));
        std::vector<uchar> jpeg;
        if (!cv::imencode(".jpg", roi, jpeg) ||
            !zuvo::write_file_atomic(face_path, QByteArray(reinterpret_cast<const char*>(jpeg.data()), int(jpeg.size())))) {
            say_gate(QStringLiteral("[SaveFace] imwrite FAILED: ") + face_path);
            return;
        }
        const qint64 kb = QFileInfo(face_path).size() / 1024;
        say_gate(QStringLiteral("[SaveFace] Saved: ") + face_path + QStringLiteral(" (") + QString::number(kb) +
            QStringLiteral(" KB) for OS user: ") + os_user);
        const QString fp = _get_device_fingerprint();
        QString error;
        if (!zuvo::write_file_atomic(lock_path, lock_record(fp, os_user, "platform"), &error))
            throw std::runtime_error(zuvo::u8(error));
        say_gate(QStringLiteral("[SaveFace] Device locked for user '") + os_user + QStringLiteral("': ") + fp.left(16) +
            QStringLiteral("..."));
        const QString uid = os_user + QLatin1Char('_') + hostname();
        std::lock_guard<std::mutex> lock(uploads_mutex);
        uploads.emplace_back([face_path, uid, fp, os_user] { FaceFirebase::upload(face_path, uid, fp, os_user); });
    } catch (const std::exception& e) {
        say_gate(QStringLiteral("[SaveFace] Error: ") + QString::fromUtf8(e.what()));
    }
}

void _wait_uploads() {
    std::vector<std::thread> mine;
    {
        std::lock_guard<std::mutex> lock(uploads_mutex);
        mine.swap(uploads);
    }
    for (std::thread& t : mine) t.join();
}

bool run_vizmorn() {
    const Module& m = module();
    const QString user = _get_current_os_user();
    const QString face_path = _get_user_face_path(user);
    const QString lock_path = _get_user_lock_path(user);
    say_gate(QStringLiteral("[Vizmorn v8] OS user: ") + user);
    say_gate(QStringLiteral("[Vizmorn v8] Face path: ") + face_path);
    say_gate(QStringLiteral("[Vizmorn v8] Lock path: ") + lock_path);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) app->setQuitOnLastWindowClosed(false);

    // A check that cannot run denies; nothing is read or written.
    if (!m.FACE_DETECTION_OK) {
        say_gate(QStringLiteral("[Vizmorn] Cascade offline \u2014 access denied"));
        KESMAR_say(QStringLiteral("Biometric module offline. Access denied."));
        return false;
    }

    const bool had_lock = QFileInfo::exists(lock_path);
    if (had_lock) {
        if (std::optional<QString> stored = stored_fingerprint(lock_path)) {
            const QString current = _get_device_fingerprint();
            if (!stored->isEmpty() && *stored != current) {
                say_gate(QStringLiteral("[Vizmorn] \u274C DEVICE MISMATCH for user ") + user);
                KESMAR_say(QStringLiteral("Security alert. This device is not authorized for your account. Access denied."));
                runners().error(QStringLiteral("UNAUTHORIZED DEVICE"), QStringLiteral("\u274C THIS DEVICE IS NOT AUTHORIZED"));
                return false;
            }
            say_gate(QStringLiteral("[Vizmorn] \u2705 Device OK for user ") + user);
        }
    }

    if (!QFileInfo::exists(face_path)) {
        const QString id = user + QLatin1Char('_') + hostname();
        say_gate(QStringLiteral("[Vizmorn] No local face \u2014 checking Firebase for uid=") + id);
        KESMAR_say(QStringLiteral("No biometric data found. Checking cloud database."));
        const QString fp = _get_device_fingerprint();
        if (std::optional<QByteArray> bytes = usable_record(FaceFirebase::download(id), user, fp)) {
            if (!QDir().mkpath(m.FACE_DIR)) throw std::runtime_error("cannot create " + zuvo::u8(m.FACE_DIR));
            QString error;
            if (!zuvo::write_file_atomic(face_path, *bytes, &error)) throw std::runtime_error(zuvo::u8(error));
            say_gate(QStringLiteral("[Vizmorn] Downloaded face for ") + user);
            if (!zuvo::write_file_atomic(lock_path, lock_record(fp, user, "platform"), &error))
                throw std::runtime_error(zuvo::u8(error));
        }
    }

    if (!QFileInfo::exists(face_path)) {
        // Someone enrolled here before: a lost face file is not a reason to enrol anew.
        if (QFileInfo::exists(lock_path)) {
            say_gate(QStringLiteral("[Vizmorn] Saved face missing \u2014 access denied"));
            KESMAR_say(QStringLiteral("Biometric data missing. Access denied."));
            return false;
        }
        say_gate(QStringLiteral("[Vizmorn] First time registration for OS user: ") + user);
        KESMAR_say(QStringLiteral("First time setup. Please register your face now."));
        if (enrol(user, face_path, lock_path)) return true;
        KESMAR_say(QStringLiteral("Enrollment failed. Please restart KESMAR."));
        return false;
    }

    const cv::Mat image = read_image(face_path);
    if (image.empty()) {
        say_gate(QStringLiteral("[Vizmorn] Cannot read saved face \u2014 access denied"));
        KESMAR_say(QStringLiteral("Biometric data corrupted. Access denied."));
        return false;
    }
    const Quality q = _check_face_quality(image);
    say_gate(QStringLiteral("[Vizmorn] Saved face quality: ok=") + py_bool(q.ok) + QLatin1Char(' ') + q.reason +
        QStringLiteral(" score=") + QString::number(q.score));
    if (!q.ok) {
        say_gate(QStringLiteral("[Vizmorn] Saved face poor quality (") + q.reason + QStringLiteral(") \u2014 access denied"));
        KESMAR_say(QStringLiteral("Stored face data quality is too low. Access denied."));
        return false;
    }

    say_gate(QStringLiteral("[Vizmorn] Starting verification for OS user: ") + user);
    KESMAR_say(QStringLiteral("Biometric verification required."));
    for (int n = 1; n <= MAX_VERIFY_ATTEMPTS; ++n) {
        say_gate(QStringLiteral("[Vizmorn] Attempt %1/%2").arg(n).arg(MAX_VERIFY_ATTEMPTS));
        if (n > 1) KESMAR_say(QStringLiteral("Attempt %1. Please look directly at the camera.").arg(n));
        if (runners().verify(image)) {
            say_gate(QStringLiteral("[Vizmorn] \u2705 Verified \u2014 OS user: ") + user);
            return true;
        }
        if (n < MAX_VERIFY_ATTEMPTS) {
            KESMAR_say(QStringLiteral("Verification failed. Please try again."));
        } else {
            KESMAR_say(QStringLiteral("Maximum attempts exceeded. Access denied."));
            say_gate(QStringLiteral("[Vizmorn] \u274C All attempts failed for ") + user);
        }
    }
    return false;
}

int run_standalone(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setQuitOnLastWindowClosed(false);
    QPalette pal = app.palette();
    pal.setColor(QPalette::Window, QColor(QStringLiteral("#020814")));
    app.setPalette(pal);
    const bool granted = run_vizmorn();
    zuvo::log_line(QString(), QStringLiteral("\n") + (granted ? QStringLiteral("\u2705 ACCESS GRANTED")
                                                              : QStringLiteral("\u274C ACCESS DENIED")));
    return granted ? 0 : 1;
}

}  // namespace vizmorn
