// The cloud copy of each enrolled face.
#include <QFile>
#include <mutex>

#include "vizmorn/face.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace vizmorn {

namespace {
std::mutex cloud_mutex;
CloudDb* _db = nullptr;
bool _init = false;
void say_cloud(const QString& line) { zuvo::log_line(QString(), line); }
}  // namespace

CloudDb* FaceFirebase::connect() {
    std::lock_guard<std::mutex> lock(cloud_mutex);
    if (_init) return _db;
    _init = true;
    try {
        _db = cloudtie::get_firebase_db();
    } catch (const std::exception& e) {
        say_cloud(QStringLiteral("[FaceFirebase] ") + QString::fromUtf8(e.what()));
        _db = nullptr;
    }
    return _db;
}

bool FaceFirebase::upload(const QString& path, const QString& uid, const QString& device_fp, const QString& os_user) {
    CloudDb* db = connect();
    if (!db) return false;
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("[Errno 2] No such file or directory: '" + zuvo::u8(path) + "'");
        const QByteArray b64 = f.readAll().toBase64();
        Json rec = Json::object();
        rec["face_b64"] = b64.toStdString();
        rec["device_fp"] = zuvo::u8(device_fp);
        rec["os_user"] = zuvo::u8(os_user);
        rec["registered_at"] = zuvo::u8(utc_iso_micro());
        rec["hostname"] = zuvo::u8(hostname());
        db->collection(QStringLiteral("KESMAR_faces")).document(uid).set(rec);
        say_cloud(QStringLiteral("[FaceFirebase] Uploaded uid=") + uid + QStringLiteral(" os_user=") + os_user);
        return true;
    } catch (const std::exception& e) {
        say_cloud(QStringLiteral("[FaceFirebase] Upload error: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

std::optional<Json> FaceFirebase::download(const QString& uid) {
    CloudDb* db = connect();
    if (!db) return std::nullopt;
    try {
        const CloudDb::Snapshot snap = db->collection(QStringLiteral("KESMAR_faces")).document(uid).get();
        if (!snap.exists) return std::nullopt;
        return snap.to_dict();
    } catch (const std::exception& e) {
        say_cloud(QStringLiteral("[FaceFirebase] Download error: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void FaceFirebase::_reset() {
    std::lock_guard<std::mutex> lock(cloud_mutex);
    _init = false;
    _db = nullptr;
    cloudtie::_reset();
}

}  // namespace vizmorn
