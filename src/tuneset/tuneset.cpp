#include "tuneset/tuneset.h"

#include <QDir>
#include <QFileInfo>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "zuvo/credentials.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/store_lock.h"
#include "zuvo/text.h"
#include "zuvo/user_data.h"

namespace tuneset {

const char* const KEY_TARGET = "ZUVO_GEMINI_API_KEY";

QRecursiveMutex& _lock() {
    static QRecursiveMutex m;
    return m;
}

namespace {
zuvo::StoreMutex& file_lock() {
    static zuvo::StoreMutex m([] { return _path(); });
    return m;
}
}  // namespace

WriteLock::WriteLock() {
    _lock().lock();
    file_lock().lock();
}

WriteLock::~WriteLock() {
    file_lock().unlock();
    _lock().unlock();
}

QString _path() {
    const QString dir = QDir::homePath() + QStringLiteral("/.ovix");
    // Owner-only, with the files in it; the home folder itself is never made.
    if (QFileInfo(QDir::homePath()).isDir()) zuvo::make_private_folder(dir, QStringLiteral("[PREFS]"));
    return dir + QStringLiteral("/config.json");
}

namespace {

// The parsed file, read again only when it changed on disk; null when it holds no object.
std::shared_ptr<const Json> kept_settings(zuvo::StoreState* state = nullptr) {
    const zuvo::KeptJson kept = zuvo::read_json_file_kept(_path());
    if (state) *state = kept.state;
    return kept.json && kept.json->is_object() ? kept.json : nullptr;
}

}  // namespace

Json _read() {
    const auto all = kept_settings();
    return all ? *all : Json::object();
}

std::string _written_form(const Json& settings) { return zuvo::json_dumps_indented(settings, 2, true); }

void _write(const Json& settings) {
    QMutexLocker lock(&_lock());
    const std::string text = _written_form(settings);  // throws before anything is touched
    const QString path = _path();
    zuvo::StoreState state;
    const bool object = kept_settings(&state) != nullptr;
    if (state == zuvo::StoreState::Damaged || (state == zuvo::StoreState::Ok && !object))
        zuvo::keep_file_aside(path, QStringLiteral("[PREFS]"));
    QString error;
    const bool written = zuvo::write_file_atomic(path, QByteArray(text.data(), int(text.size())), &error);
    zuvo::forget_kept_json(path);
    if (!written) throw std::runtime_error(zuvo::u8(error));
}

Json get(const QString& key, const Json& def) {
    QMutexLocker lock(&_lock());
    const auto all = kept_settings();
    if (!all) return def;
    const auto it = all->find(zuvo::u8(key));
    return it == all->end() ? def : *it;
}

void set_(const QString& key, const Json& value) {
    const WriteLock lock;
    try {
        Json all = _read();
        all[zuvo::u8(key)] = value;
        _write(all);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[PREFS]"), QStringLiteral("save ") + key + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

void remove_(const QStringList& keys) {
    const WriteLock lock;
    Json all = _read();
    for (const QString& k : keys) all.erase(zuvo::u8(k));
    _write(all);
}

namespace {

// Python int() of a text: blanks around, optional sign, digits with single underscores.
bool parse_int_text(const QString& raw, long double& out) {
    const QString t = zuvo::strip(raw);
    int i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) { neg = t[i] == '-'; ++i; }
    if (i >= t.size()) return false;
    long double v = 0;
    bool prev_digit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == '_') {
            if (!prev_digit || i + 1 >= t.size() || !t[i + 1].isDigit()) return false;
            prev_digit = false;
            continue;
        }
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c.unicode() - '0');
        prev_digit = true;
    }
    out = neg ? -v : v;
    return true;
}

}  // namespace

int clamp(const Json& v, int low, int high) {
    long double n = 0;
    if (v.is_boolean()) n = v.get<bool>() ? 1 : 0;
    else if (v.is_number_integer()) n = v.is_number_unsigned() ? (long double)v.get<std::uint64_t>() : (long double)v.get<std::int64_t>();
    else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return low;
        n = std::trunc((long double)d);
    } else if (v.is_string()) {
        if (!parse_int_text(zuvo::qs(v.get<std::string>()), n)) return low;
    } else {
        return low;
    }
    long double r = n < (long double)high ? n : (long double)high;
    r = r > (long double)low ? r : (long double)low;
    return int(r);
}

QString read_stored_key() { return read_stored_key(nullptr); }

QString read_stored_key(QString* problem) {
    zuvo::platform::CredentialRead r;
    try {
        r = zuvo::platform::credentials().lookup(QLatin1String(KEY_TARGET));
    } catch (const std::exception& e) {
        r = {QString(), QString::fromUtf8(e.what())};
    } catch (...) {
        r = {QString(), QStringLiteral("credential store failed")};
    }
    if (problem) *problem = r.problem;
    if (!r.secret.isEmpty()) zuvo::register_secret(r.secret);
    return r.secret;
}

void write_stored_key(const QString& key) {
    zuvo::platform::credentials().write(QLatin1String(KEY_TARGET), key);
    zuvo::register_secret(key);
}

}  // namespace tuneset
