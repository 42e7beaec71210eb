#pragma once
// Files the program keeps across starts in the user's cache folder (prepared pictures): where
// they lie and the pieces of their files (raw fields, a check at the end).
#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <cstdlib>
#include <cstring>

namespace zuvo::kept {

// False when ZUVO_NO_KEPT=1 is in the environment: nothing is kept, read back or written then,
// and every picture is painted plainly. The widget kit's `skelda/paint_cache.h` owns the rules;
// this is the switch for the parts that paint without the kit.
inline bool enabled() {
    const char* v = std::getenv("ZUVO_NO_KEPT");
    return !(v && v[0] == '1' && v[1] == '\0');
}

// `name` under the user's cache folder for the program.
inline QString path(const QString& name) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/zuvo/") + name;
}

// A 64-bit check over the bytes (damage, not tampering: the folder is the user's own).
quint64 check_of(const char* p, qsizetype n);

template <typename V>
void put(QByteArray& out, V v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Fields taken in turn from the bytes before the check.
struct Reader {
    const char* p;
    qsizetype n, at = 0;
    template <typename V>
    bool take(V* v) {
        if (n - at < qsizetype(sizeof(V))) return false;
        std::memcpy(v, p + at, sizeof(V));
        at += qsizetype(sizeof(V));
        return true;
    }
};

// Whether `bytes` (of `size`) start with `magic` (8 bytes) and end with the check of the rest;
// then the reader stands after the magic.
inline bool open_checked(const char* bytes, qint64 size, const char* magic, Reader* in) {
    if (size < 16) return false;
    const qsizetype body = qsizetype(size) - 8;
    quint64 check = 0;
    std::memcpy(&check, bytes + body, 8);
    if (std::memcmp(bytes, magic, 8) != 0 || check != check_of(bytes, body)) return false;
    *in = Reader{bytes, body, 8};
    return true;
}

}  // namespace zuvo::kept
