#include "zuvo/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "zuvo/log.h"
#include "zuvo/text.h"

namespace zuvo {

bool write_file_atomic(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // QSaveFile buffers: a failure while flushing (a full disk) would not stop commit() from
    // putting the cut-short file in place, so the flush is checked here.
    if (file.write(data) != data.size() || !file.flush()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

StoreState read_json_file(const QString& path, Json& out) {
    QFile f(path);
    if (!f.exists()) return StoreState::Missing;
    if (!f.open(QIODevice::ReadOnly)) return StoreState::Damaged;
    const QByteArray bytes = f.readAll();
    if (bytes.trimmed().isEmpty()) return StoreState::Missing;
    Json parsed;
    if (!json_parse(std::string(bytes.constData(), size_t(bytes.size())), parsed)) return StoreState::Damaged;
    out = std::move(parsed);
    return StoreState::Ok;
}

bool keep_damaged_aside(const QString& path, const QString& tag) {
    Json ignored;
    if (read_json_file(path, ignored) != StoreState::Damaged) return false;
    return keep_file_aside(path, tag);
}

bool keep_file_aside(const QString& path, const QString& tag, QString* kept_as) {
    if (!QFileInfo::exists(path)) return false;
    QString target = path + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(target); ++n) target = path + QStringLiteral(".bad.%1").arg(n);
    if (QFile::rename(path, target)) {
        if (kept_as) *kept_as = target;
        log_line(tag, QStringLiteral("damaged file kept aside: %1 -> %2").arg(path, QFileInfo(target).fileName()));
        return true;
    }
    log_line(tag, QStringLiteral("damaged file could not be kept aside: %1").arg(path));
    return false;
}

}  // namespace zuvo
