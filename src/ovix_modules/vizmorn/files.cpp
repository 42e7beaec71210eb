// Module load, program root, per-user files and the device binding.
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cmath>
#include <mutex>
#include <opencv2/core/utility.hpp>
#include <opencv2/objdetect.hpp>

#include "vizmorn/face.h"
#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/os.h"
#include "zuvo/text.h"
#include "zuvo/user_data.h"

namespace vizmorn {

namespace {

std::mutex module_mutex;
std::unique_ptr<Module> loaded;
QString module_dir_override;

void say(const QString& line) { zuvo::log_line(QString(), line); }

QString module_dir() {
    if (!module_dir_override.isEmpty()) return QDir(module_dir_override).absolutePath();
    const QString env = qEnvironmentVariable("ZUVO_VIZMORN_ROOT");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&get_root_path), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().absolutePath();
    return QDir::currentPath();
}

// KEY=VALUE lines into the environment; set variables keep their values.
void load_env(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith("export ")) line = line.mid(7).trimmed();
        const int eq = line.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        if (!qEnvironmentVariableIsSet(key.constData())) qputenv(key.constData(), value);
    }
}

std::unique_ptr<Module> load() {
    auto m = std::make_unique<Module>();
    m->ROOT_PATH = get_root_path();
    m->BUNDLE_PATH = m->ROOT_PATH;
    // The enrolled faces are this user's own: kept in the user's data folder, where a folder
    // left beside the program by an older build moves.
    QString error;
    m->FACE_DIR = zuvo::user_data_folder(QStringLiteral("KESMAR_face_data"), m->ROOT_PATH, QStringLiteral("[Vizmorn]"), &error);
    if (m->FACE_DIR.isEmpty()) throw std::runtime_error("cannot create the face folder: " + zuvo::u8(error));
    m->DEVICE_LOCK_PATH = QDir(m->FACE_DIR).filePath(QStringLiteral("device_lock.json"));
    load_env(QDir(m->ROOT_PATH).filePath(QStringLiteral(".env")));
    try {
        m->CASCADE_PATH = _cascade_path(m->BUNDLE_PATH);
        say(QStringLiteral("[Vizmorn] Using cascade: ") + m->CASCADE_PATH);
        auto cascade = std::make_shared<cv::CascadeClassifier>();
        cascade->load(zuvo::u8(m->CASCADE_PATH));
        m->FACE_DETECTION_OK = !cascade->empty();
        m->_face_cascade = cascade;
    } catch (const std::exception& e) {
        say(QStringLiteral("[Vizmorn] Cascade: ") + QString::fromUtf8(e.what()));
        m->_face_cascade.reset();
        m->FACE_DETECTION_OK = false;
    }
    return m;
}

std::optional<QString> system_login() {
    if (const passwd* pw = getpwuid(geteuid()))
        if (pw->pw_name && *pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    return std::nullopt;
}

std::optional<QString> system_node() {
    QDir net(QStringLiteral("/sys/class/net"));
    QStringList names = net.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& n : names) {
        if (n == QLatin1String("lo")) continue;
        QFile f(net.filePath(n + QStringLiteral("/address")));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString mac = QString::fromLatin1(f.readAll()).trimmed().toLower();
        if (mac.size() == 17 && mac != QLatin1String("00:00:00:00:00:00")) return mac;
    }
    // No hardware address: the machine id stands in, the same on every run.
    QFile id(QStringLiteral("/etc/machine-id"));
    if (id.open(QIODevice::ReadOnly)) {
        const QByteArray h = QCryptographicHash::hash(id.readAll().trimmed(), QCryptographicHash::Sha256).toHex();
        QStringList parts;
        for (int i = 0; i < 6; ++i) parts << QString::fromLatin1(h.mid(2 * i, 2));
        return parts.join(QLatin1Char(':'));
    }
    return std::nullopt;
}

Machine system_machine() {
    Machine m;
    m.node = system_node;
    m.host = []() -> std::optional<QString> {
        const QString h = QSysInfo::machineHostName();
        if (h.isEmpty()) return std::nullopt;
        return h;
    };
    m.login_name = system_login;
    m.system = []() -> std::optional<QString> { return zuvo::platform::os_name(); };
    return m;
}

QString env_text(const char* name) { return qEnvironmentVariable(name); }

}  // namespace

QString get_root_path() {
    const QString dir = module_dir();
    if (QFileInfo(dir).fileName() == QLatin1String("KESMAR_modules")) return QFileInfo(dir).absolutePath();
    return dir;
}

QString get_bundle_path() { return get_root_path(); }

QString _cascade_path(const QString& bundle) {
    const QString name = QStringLiteral("haarcascade_frontalface_default.xml");
    const QString first = QDir(bundle).filePath(QStringLiteral("KESMAR_modules/") + name);
    if (QFileInfo::exists(first)) return first;
    const QString second = QDir(bundle).filePath(name);
    if (QFileInfo::exists(second)) return second;
    QString data = qEnvironmentVariable("ZUVO_OPENCV_HAAR_DIR");
    if (data.isEmpty()) data = QStringLiteral(ZUVO_OPENCV_HAAR_DIR);
    return QDir(data).filePath(name);
}

const Module& module() {
    std::lock_guard<std::mutex> lock(module_mutex);
    if (!loaded) loaded = load();
    return *loaded;
}

void _set_module_dir(const QString& dir) {
    std::lock_guard<std::mutex> lock(module_mutex);
    module_dir_override = dir;
    loaded.reset();
}

void _reload_module() {
    std::lock_guard<std::mutex> lock(module_mutex);
    loaded.reset();
}

Machine& machine() {
    static Machine m = system_machine();
    return m;
}

void reset_machine() { machine() = system_machine(); }

QString _get_current_os_user() {
    if (std::optional<QString> login = machine().login_name ? machine().login_name() : std::nullopt)
        return zuvo::strip(login->toLower());
    for (const char* var : {"USERNAME", "USER", "LOGNAME"}) {
        const QString v = zuvo::strip(env_text(var).toLower());
        if (!v.isEmpty()) return v;
    }
    return QStringLiteral("default");
}

QString safe_user_name(const QString& name) {
    QString out;
    const QVector<uint> cps = name.toUcs4();
    for (uint cp : cps) {
        const bool keep = QChar::isLetterOrNumber(cp) || cp == '-' || cp == '_';
        if (keep) out += QString::fromUcs4(&cp, 1);
    }
    return out;
}

QString _get_user_face_path(const std::optional<QString>& os_user) {
    const QString user = os_user ? *os_user : _get_current_os_user();
    return QDir(module().FACE_DIR).filePath(QStringLiteral("face_") + safe_user_name(user) + QStringLiteral(".jpg"));
}

QString _get_user_lock_path(const std::optional<QString>& os_user) {
    const QString user = os_user ? *os_user : _get_current_os_user();
    return QDir(module().FACE_DIR)
        .filePath(QStringLiteral("device_lock_") + safe_user_name(user) + QStringLiteral(".json"));
}

QString hostname() {
    std::optional<QString> h = machine().host ? machine().host() : std::nullopt;
    return h ? *h : QString();
}

QString os_system_name() {
    std::optional<QString> s = machine().system ? machine().system() : std::nullopt;
    return s ? *s : QString();
}

QString device_identity_text() {
    QStringList parts;
    auto add = [&](const char* label, const std::function<std::optional<QString>()>& get) {
        try {
            if (!get) return;
            if (std::optional<QString> v = get()) parts << QLatin1String(label) + *v;
        } catch (...) {
            // a detail that cannot be read is left out
        }
    };
    add("mac=", machine().node);
    add("host=", machine().host);
    add("user=", []() -> std::optional<QString> {
        std::optional<QString> login = machine().login_name ? machine().login_name() : std::nullopt;
        if (login) return login->toLower();
        return qEnvironmentVariable("USERNAME").toLower();
    });
    add("os=", machine().system);
    // The host and system parts are lower-cased; the node is lower-case already.
    for (QString& p : parts)
        if (p.startsWith(QLatin1String("host=")) || p.startsWith(QLatin1String("os="))) p = p.toLower();
    return parts.join(QLatin1Char('|'));
}

QString _get_device_fingerprint() {
    const QString raw = device_identity_text();
    const QString fp = QString::fromLatin1(QCryptographicHash::hash(raw.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    say(QStringLiteral("[DeviceBind] Raw: ") + raw);
    say(QStringLiteral("[DeviceBind] Fingerprint: ") + fp);
    return fp;
}

QString utc_iso_micro() { return zuvo::iso_utc_micro(zuvo::clock().wall()); }

QByteArray lock_record(const QString& fingerprint, const QString& os_user, const char* system_key) {
    Json rec = Json::object();
    rec["fingerprint"] = zuvo::u8(fingerprint);
    rec["hostname"] = zuvo::u8(hostname());
    rec["os_user"] = zuvo::u8(os_user);
    rec[system_key] = zuvo::u8(os_system_name());
    rec["registered_at"] = zuvo::u8(utc_iso_micro());
    rec["app"] = "KESMAR_v8";
    return QByteArray::fromStdString(zuvo::json_dumps_indented(rec, 2, true));
}

void _save_device_lock(const QString& fingerprint) {
    QString user = env_text("USERNAME");
    if (user.isEmpty()) user = env_text("USER");
    const QByteArray data = lock_record(fingerprint, user, "system");
    const QString path = module().DEVICE_LOCK_PATH;
    QString error;
    if (zuvo::write_file_atomic(path, data, &error))
        say(QStringLiteral("[DeviceBind] Saved lock: ") + path);
    else
        say(QStringLiteral("[DeviceBind] Save error: ") + error);
}

bool _check_device_lock() {
    const QString path = module().DEVICE_LOCK_PATH;
    if (!QFileInfo::exists(path)) return true;
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(zuvo::u8(f.errorString()));
        Json doc;
        if (!zuvo::json_parse(f.readAll().toStdString(), doc)) throw std::runtime_error("the file is not valid JSON");
        if (!doc.is_object()) throw std::runtime_error("the record is not a JSON object");
        QString saved;
        if (doc.contains("fingerprint"))
            saved = doc["fingerprint"].is_string() ? zuvo::qs(doc["fingerprint"].get<std::string>())
                                                   : zuvo::qs(doc["fingerprint"].dump());
        const QString current = _get_device_fingerprint();
        if (saved == current) {
            say(QStringLiteral("[DeviceBind] \u2705 Device match"));
            return true;
        }
        say(QStringLiteral("[DeviceBind] \u274C Mismatch! saved=") + saved + QStringLiteral(" current=") + current);
        return false;
    } catch (const std::exception& e) {
        say(QStringLiteral("[DeviceBind] Check error: ") + QString::fromUtf8(e.what()));
        return true;
    }
}

}  // namespace vizmorn
