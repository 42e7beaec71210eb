// The store in ~/.vodo_zedi and the small shared functions the handlers use.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>

#include "internal.h"
#include "zuvo/clock.h"
#include "zuvo/files.h"
#include "zuvo/log.h"
#include "zuvo/program_runner.h"

namespace quenlo {

namespace {

const QString TAG = QStringLiteral("[QUICK]");

// Folder words and the home folders they name.
const std::vector<std::pair<QString, QString>>& folders() {
    static const std::vector<std::pair<QString, QString>> f = {
        {"downloads", "Downloads"}, {"download", "Downloads"}, {"documents", "Documents"},
        {"document", "Documents"},  {"desktop", "Desktop"},    {"pictures", "Pictures"},
        {"photos", "Pictures"},     {"music", "Music"},        {"videos", "Videos"},
        {"video", "Videos"}};
    return f;
}

// Decimal digits of any script as ASCII; everything else unchanged.
QString ascii_digits(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (uint c : s.toUcs4()) {
        if (c >= 0x80 && QChar::category(c) == QChar::Number_DecimalDigit) {
            out += QChar(char16_t(u'0' + QChar::digitValue(c)));
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString home_folder() { return QDir::toNativeSeparators(QDir::homePath()); }

bool is_sep(QChar c) {
#ifdef Q_OS_WIN
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

}  // namespace

// ---- shared helpers ----

const Json& member(const Json& obj, const char* key) {
    if (obj.is_object()) {
        const auto it = obj.find(key);
        if (it != obj.end()) return *it;
        throw RecordError(std::string("'") + key + "'");
    }
    if (obj.is_array()) throw RecordError("list indices must be integers or slices, not str");
    if (obj.is_string()) throw RecordError("string indices must be integers");
    throw RecordError(std::string("'") + obj.type_name() + "' object is not subscriptable");
}

Json member_or_null(const Json& obj, const char* key) {
    if (!obj.is_object()) throw RecordError(std::string("'") + obj.type_name() + "' object has no attribute 'get'");
    const auto it = obj.find(key);
    return it == obj.end() ? Json() : *it;
}

long long whole(const Json& v) {
    if (v.is_number_integer()) return v.get<long long>();
    throw RecordError(std::string("expected a whole number, got ") + v.type_name());
}

double number(const Json& v) {
    if (v.is_number()) return v.get<double>();
    throw RecordError(std::string("expected a number, got ") + v.type_name());
}

QString text(const Json& v) {
    if (v.is_string()) return zuvo::qs(v.get<std::string>());
    throw RecordError(std::string("expected a text, got ") + v.type_name());
}

QString shown(const Json& v) {
    switch (v.type()) {
        case Json::value_t::string: return zuvo::qs(v.get<std::string>());
        case Json::value_t::null: return QStringLiteral("None");
        case Json::value_t::boolean: return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
        case Json::value_t::number_float: return zuvo::qs(zuvo::py_float(v.get<double>()));
        default: return zuvo::qs(zuvo::json_dumps(v, zuvo::JsonStyle::CompactUtf8));
    }
}

Json& as_list(Json& v, const char* doc) {
    if (!v.is_array()) throw RecordError(std::string(doc) + " is not a list");
    return v;
}
Json& as_object(Json& v, const char* doc) {
    if (!v.is_object()) throw RecordError(std::string(doc) + " is not an object");
    return v;
}
const Json& as_list(const Json& v, const char* doc) {
    if (!v.is_array()) throw RecordError(std::string(doc) + " is not a list");
    return v;
}
const Json& as_object(const Json& v, const char* doc) {
    if (!v.is_object()) throw RecordError(std::string(doc) + " is not an object");
    return v;
}

QDateTime local_time(double epoch_seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(epoch_seconds * 1000.0)), Qt::LocalTime);
}
QDateTime local_now() { return local_time(zuvo::clock().wall()); }

QString two(long long n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString month_abbr(int month) {
    static const char* const m[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? QLatin1String(m[month - 1]) : QString();
}
QString month_name(int month) {
    static const char* const m[] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
    return month >= 1 && month <= 12 ? QLatin1String(m[month - 1]) : QString();
}
QString weekday_name(int day) {
    static const char* const d[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return day >= 1 && day <= 7 ? QLatin1String(d[day - 1]) : QString();
}

QString save_failed(const QString& doc) { return QStringLiteral("❌ Save nahi hua: ") + doc; }

long long py_int(const QString& s) {
    const QString t = zuvo::strip(ascii_digits(s));
    int i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) neg = t[i++] == QLatin1Char('-');
    if (i >= t.size()) throw std::invalid_argument("invalid literal for int(): '" + zuvo::u8(s) + "'");
    long long v = 0;
    bool digit_before = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('_') && digit_before && i + 1 < t.size() && t[i + 1].isDigit()) continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw std::invalid_argument("invalid literal for int(): '" + zuvo::u8(s) + "'");
        if (v > (std::numeric_limits<long long>::max() - 9) / 10) throw std::overflow_error("number too large");
        v = v * 10 + (c.unicode() - '0');
        digit_before = true;
    }
    return neg ? -v : v;
}

double _num(const QString& s) {
    QString t = zuvo::strip(ascii_digits(s));
    t.remove(QLatin1Char(','));
    const std::string b = zuvo::u8(t);
    const bool plain = !b.empty() && b.find_first_of("xX") == std::string::npos;
    char* end = nullptr;
    const double v = plain ? std::strtod(b.c_str(), &end) : 0.0;
    if (!plain || end != b.c_str() + b.size())
        throw std::invalid_argument("could not convert string to float: '" + zuvo::u8(s) + "'");
    return v;
}

QString grouped(double value, int decimals) {
    std::string s = zuvo::format_fixed(value, decimals);
    std::string sign;
    if (!s.empty() && s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    const size_t dot = s.find('.');
    std::string whole_part = s.substr(0, dot);
    const std::string rest = dot == std::string::npos ? std::string() : s.substr(dot);
    std::string out;
    const int n = int(whole_part.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += whole_part[size_t(i)];
    }
    return QString::fromStdString(sign + out + rest);
}

QString _fmt(double n) {
    if (std::isnan(n)) throw std::invalid_argument("cannot convert float NaN to integer");
    if (std::isinf(n)) throw std::overflow_error("cannot convert float infinity to integer");
    if (n == std::trunc(n)) {
        if (n == 0) return QStringLiteral("0");
        return QString::fromStdString(zuvo::format_fixed(n, 0));
    }
    return grouped(n, 2);
}

QString _dur(double sec) {
    long long s = (long long)std::trunc(sec);
    auto floordiv = [](long long a, long long b) { long long q = a / b; if ((a % b != 0) && ((a < 0) != (b < 0))) --q; return q; };
    const long long h = floordiv(s, 3600);
    const long long rem = s - h * 3600;
    const long long m = rem / 60;
    s = rem % 60;
    QStringList parts;
    if (h) parts << QString::number(h) + QLatin1Char('h');
    if (m) parts << QString::number(m) + QLatin1Char('m');
    if (s || parts.isEmpty()) parts << QString::number(s) + QLatin1Char('s');
    return parts.join(QLatin1Char(' '));
}

QString _today() { return local_now().date().toString(QStringLiteral("yyyy-MM-dd")); }

QString path_join(const QString& folder, const QString& name) {
    if (folder.isEmpty() || is_sep(folder.back())) return folder + name;
    return folder + QDir::separator() + name;
}

QString path_base(const QString& path) {
    int i = path.size();
    while (i > 0 && !is_sep(path[i - 1])
#ifdef Q_OS_WIN
           && !(i == 2 && path[1] == QLatin1Char(':'))
#endif
    )
        --i;
    return path.mid(i);
}

// ---- the walk ----

std::vector<QString> Walk::default_skip() { return {"node_modules", "__pycache__", ".git"}; }

Walk::Walk(const QString& root, double deadline, std::vector<QString> skip)
    : pending_{root}, deadline_(deadline), skip_(std::move(skip)) {}

bool Walk::list_next_folder() {
    const QString folder = pending_.back();
    pending_.pop_back();
    files_.clear();
    file_pos_ = 0;
    const QFileInfo fi(folder);
    if (!fi.isDir() || !fi.isReadable()) return false;
    std::vector<QString> subs;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo e = it.fileInfo();
        const QString name = e.fileName();
        if (e.isDir()) {
            const bool skipped = name.startsWith(QLatin1Char('.')) ||
                                 std::find(skip_.begin(), skip_.end(), name) != skip_.end();
            if (!skipped && !e.isSymLink()) subs.push_back(path_join(folder, name));
        } else {
            files_.push_back(path_join(folder, name));
        }
    }
    for (auto s = subs.rbegin(); s != subs.rend(); ++s) pending_.push_back(*s);
    return true;
}

bool Walk::next(QString* path) {
    while (!done_) {
        if (file_pos_ < files_.size()) {
            *path = files_[file_pos_++];
            return true;
        }
        if (listed_) {
            // After the last file of a listed folder.
            listed_ = false;
            if (zuvo::clock().wall() > deadline_) break;
        }
        if (pending_.empty()) break;
        listed_ = list_next_folder();
    }
    done_ = true;
    return false;
}

// ---- the store ----

Json Quick::_load(const QString& name, const Json& def) const {
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    QFile f(data_dir_ + QLatin1Char('/') + name + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly)) return def;
    const QByteArray bytes = f.readAll();
    Json out;
    if (!zuvo::json_parse(std::string(bytes.constData(), size_t(bytes.size())), out)) return def;
    return out;
}

bool Quick::_save(const QString& name, const Json& data) {
    std::lock_guard<zuvo::StoreMutex> hold(lock_);
    const QString path = data_dir_ + QLatin1Char('/') + name + QStringLiteral(".json");
    QString error;
    try {
        std::string body = zuvo::json_dumps_indented(data, 2, false);
#ifdef Q_OS_WIN
        std::string crlf;
        crlf.reserve(body.size() + body.size() / 8);
        for (char c : body) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        body.swap(crlf);
#endif
        // A document nobody can read any more is kept, not overwritten.
        zuvo::keep_damaged_aside(path, TAG);
        if (zuvo::write_file_atomic(path, QByteArray(body.data(), int(body.size())), &error)) return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    zuvo::log_line(TAG, QStringLiteral("save %1: %2").arg(name, zuvo::scrub_secrets(error)));
    return false;
}

std::optional<QString> Quick::_folder(const std::optional<QString>& name) const {
    const QString n = zuvo::strip(name && !name->isEmpty() ? *name : QStringLiteral("downloads")).toLower();
    for (const auto& [word, folder] : folders())
        if (word == n) return path_join(home_folder(), folder);
    if (QFileInfo(n).isDir()) return n;
    return std::nullopt;
}

}  // namespace quenlo
