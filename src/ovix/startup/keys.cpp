#include "startup/keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tuneset/tuneset.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/log.h"
#include "zuvo/text.h"
#include "zuvo/user_data.h"

namespace ovix {

using zuvo::Json;

const QString KEY_KEPT_FOR_RUN_TEXT = QStringLiteral(
    "⚠️ API key sirf is session ke liye rakhi gayi — credential store ne save nahi kiya, agli baar phir daalni padegi.");

const QString KEY_STORE_UNREADABLE_TEXT = QStringLiteral(
    "Saved API key padh nahi paye — credential store locked hai ya mila nahi. Keyring unlock karke ZUVO "
    "dobara kholo, ya Settings → API key mein key daalo.");

namespace {

const char* const ENV_KEY = "GEMINI_API_KEY";

QString& store_problem() {
    static QString p;
    return p;
}

QString& source() {
    static QString s;
    return s;
}

const QString FROM_STORE = QStringLiteral("credential store se");
QString from_file(const QString& path) { return QDir::toNativeSeparators(path) + QStringLiteral(" se"); }

QString env_key() { return qEnvironmentVariable(ENV_KEY); }

void set_env_key(const QString& key, const QString& from) {
    qputenv(ENV_KEY, key.toUtf8());
    zuvo::register_secret(key);
    source() = from;
}

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(zuvo::u8(text)); }

// Reads a JSON file that must hold an object; throws with a readable text otherwise.
Json read_object_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + f.errorString());
    const QByteArray data = f.readAll();
    Json j;
    if (!zuvo::json_parse(data.toStdString(), j)) fail(path + QStringLiteral(" is not valid JSON"));
    if (!j.is_object()) fail(path + QStringLiteral(" does not hold a JSON object"));
    return j;
}

// The first truthy member of `names`, as text ("" when none).
QString first_key(const Json& obj, const char* a, const char* b) {
    for (const char* name : {a, b}) {
        const auto it = obj.find(name);
        if (it == obj.end() || !zuvo::truthy(*it)) continue;
        if (!it->is_string()) fail(QStringLiteral("%1 is not a text").arg(QLatin1String(name)));
        return zuvo::qs(it->get<std::string>());
    }
    return QString();
}

bool store_key(const QString& key) {
    try {
        tuneset::write_stored_key(key);
        return true;
    } catch (...) {
        return false;
    }
}

// Python str.splitlines() boundaries.
QStringList split_lines(const QString& text) {
    QStringList out;
    QString cur;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text[i].unicode();
        const bool brk = c == '\n' || c == '\r' || c == 0x0b || c == 0x0c || c == 0x1c || c == 0x1d ||
                         c == 0x1e || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!brk) {
            cur.append(text[i]);
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        out << cur;
        cur.clear();
    }
    if (!cur.isEmpty()) out << cur;
    return out;
}

void apply_env_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + f.errorString());
    const QString text = QString::fromLocal8Bit(f.readAll());
    for (const QString& raw : split_lines(text)) {
        const QString line = zuvo::strip(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char('='))) continue;
        const int eq = line.indexOf(QLatin1Char('='));
        const QString name = zuvo::strip(line.left(eq));
        const QString value = zuvo::strip(line.mid(eq + 1));
        if (name.isEmpty() || name.contains(QChar(0))) fail(QStringLiteral("illegal environment variable name in ") + path);
        qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit());
        if (name == QLatin1String(ENV_KEY)) {
            if (!value.isEmpty()) zuvo::register_secret(value);
            source() = value.isEmpty() ? QString() : from_file(path);
        }
    }
}

void search(const QString& dir) {
    // The credential store. One that cannot be read (locked, absent) counts as holding no key,
    // and the user hears why.
    QString problem;
    const QString stored = tuneset::read_stored_key(&problem);
    store_problem() = problem;
    if (!problem.isEmpty())
        zuvo::log_line(QStringLiteral("[ENV]"), QStringLiteral("credential store not readable (") +
                                                    zuvo::scrub_secrets(problem) + QStringLiteral("), no saved key this run"));
    if (!stored.isEmpty()) {
        set_env_key(stored, FROM_STORE);
        return;
    }
    // The settings file: a key left there in the clear is moved into the store.
    {
        const tuneset::WriteLock lock;
        const QString path = _get_config_path_early();
        if (QFileInfo::exists(path)) {
            const QString key = first_key(read_object_file(path), "api_key", "gemini_api_key");
            if (!key.isEmpty()) {
                set_env_key(key, from_file(path));
                if (store_key(key)) {
                    source() = FROM_STORE;
                    try {
                        tuneset::remove_({QStringLiteral("api_key"), QStringLiteral("gemini_api_key")});
                    } catch (...) {
                        // stays in the file; moved on a later start
                    }
                }
                return;
            }
        }
    }
    // The older per-user files.
    for (const char* name : {".OVIX_config.json", ".KESMAR_config.json"}) {
        const QString path = QDir::homePath() + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(path)) continue;
        Json old = read_object_file(path);
        const QString key = first_key(old, "gemini_api_key", "api_key");
        if (key.isEmpty()) continue;
        set_env_key(key, from_file(path));
        if (store_key(key)) {
            source() = FROM_STORE;
            old.erase("gemini_api_key");
            old.erase("api_key");
            try {
                const std::string text = tuneset::_written_form(old);
                zuvo::write_file_atomic(path, QByteArray(text.data(), int(text.size())));
            } catch (...) {
                // the key is stored; a file that cannot be rewritten is tried again next start
            }
        }
        return;
    }
    // .env then .env.local next to the program: read and left in place.
    for (const char* name : {".env", ".env.local"}) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(path)) continue;
        apply_env_file(path);
        if (!env_key().isEmpty()) return;
    }
}

}  // namespace

QString _get_config_path_early() {
    const QString dir = QDir::homePath() + QStringLiteral("/.ovix");
    if (!zuvo::make_private_folder(dir, QStringLiteral("[CONFIG]"))) fail(QStringLiteral("cannot create folder ") + dir);
    return dir + QStringLiteral("/config.json");
}

QString _get_config_path() { return _get_config_path_early(); }

QString program_dir() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
#ifdef _WIN32
    wchar_t buf[4096];
    const DWORD n = GetModuleFileNameW(nullptr, buf, 4096);
    if (n > 0 && n < 4096) return QFileInfo(QString::fromWCharArray(buf, int(n))).absolutePath();
#endif
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    if (exe.exists()) return QFileInfo(exe.symLinkTarget()).absolutePath();
    return QDir::currentPath();
}

void load_env() { load_env(program_dir()); }

QString stored_key_problem() { return store_problem(); }

QString key_source() { return env_key().isEmpty() ? QString() : source(); }

void load_env(const QString& dir) {
    store_problem().clear();
    source().clear();
    if (!env_key().isEmpty()) {
        zuvo::register_secret(env_key());
        source() = QStringLiteral("GEMINI_API_KEY environment variable se");
        return;
    }
    try {
        search(dir);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[ENV]"), zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    } catch (...) {
        zuvo::log_line(QStringLiteral("[ENV]"), QStringLiteral("unknown error"));
    }
}

QString _load_api_key() {
    const QString stored = tuneset::read_stored_key();
    if (!stored.isEmpty()) return stored;
    try {
        QMutexLocker lock(&tuneset::_lock());
        const QString path = _get_config_path();
        if (!QFileInfo::exists(path)) return QString();
        const Json cfg = read_object_file(path);
        const auto it = cfg.find("api_key");
        return it != cfg.end() && it->is_string() ? zuvo::qs(it->get<std::string>()) : QString();
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[CONFIG]"), QStringLiteral("Error loading API key: ") + QString::fromUtf8(e.what()));
    }
    return QString();
}

bool _save_config(const QString& api_key) {
    try {
        tuneset::write_stored_key(api_key);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[CONFIG]"), QStringLiteral("Error saving config: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        // Refused by the store: still used for this run, never written in the clear.
        set_env_key(api_key, QStringLiteral("sirf is session ke liye"));
        zuvo::log_line(QStringLiteral("[CONFIG]"), KEY_KEPT_FOR_RUN_TEXT);
        return false;
    }
    try {
        tuneset::remove_({QStringLiteral("api_key"), QStringLiteral("gemini_api_key")});
        set_env_key(api_key, FROM_STORE);
        zuvo::log_line(QStringLiteral("[CONFIG]"), QStringLiteral("Saved config to ") + _get_config_path());
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[CONFIG]"), QStringLiteral("Error saving config: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    }
    return true;
}

}  // namespace ovix
