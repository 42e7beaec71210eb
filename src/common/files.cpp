#include "zuvo/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <mutex>
#include <vector>
#include <sys/stat.h>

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

namespace {

// What tells one state of a file on disk from another.
struct DiskMark {
    bool exists = false;
    qint64 size = 0;
    qint64 mtime_ns = 0;
    qint64 ctime_ns = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const DiskMark& o) const {
        return exists == o.exists && size == o.size && mtime_ns == o.mtime_ns && ctime_ns == o.ctime_ns &&
               device == o.device && inode == o.inode;
    }
};

DiskMark disk_mark(const QString& path) {
    DiskMark m;
#ifdef _WIN32
    const QFileInfo info(path);
    if (!info.exists()) return m;
    m.exists = true;
    m.size = info.size();
    m.mtime_ns = info.lastModified().toMSecsSinceEpoch() * 1000000;
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return m;
    m.exists = true;
    m.size = qint64(st.st_size);
    m.mtime_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    m.ctime_ns = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    m.device = quint64(st.st_dev);
    m.inode = quint64(st.st_ino);
#endif
    return m;
}

// A file changed less than this before it was read may change again without a new mark (file
// times tick coarsely: by the kernel's clock tick, by whole seconds on some file systems): it is
// read again until it has settled.
constexpr qint64 kSettleNs = 2000000000;

qint64 now_ns() { return QDateTime::currentMSecsSinceEpoch() * 1000000; }

struct KeptFile {
    QString path;
    DiskMark mark;
    KeptJson content;
    bool settled = false;
};

// The few stores read this way, most recently read first.
struct KeptFiles {
    std::mutex m;
    std::vector<KeptFile> files;
};

KeptFiles& kept_files() {
    static KeptFiles* k = new KeptFiles;  // outlives every thread still reading at exit
    return *k;
}

constexpr size_t kKeptFilesMax = 4;

}  // namespace

KeptJson read_json_file_kept(const QString& path) {
    KeptFiles& k = kept_files();
    std::lock_guard<std::mutex> lock(k.m);
    const DiskMark mark = disk_mark(path);
    for (auto it = k.files.begin(); it != k.files.end(); ++it) {
        if (it->path != path) continue;
        if (mark.exists && it->settled && it->mark == mark) {
            std::rotate(k.files.begin(), it, it + 1);
            return k.files.front().content;
        }
        k.files.erase(it);
        break;
    }
    KeptJson read;
    if (!mark.exists) return read;
    const bool settled = now_ns() - mark.mtime_ns >= kSettleNs;
    Json j;
    read.state = read_json_file(path, j);
    if (read.state == StoreState::Ok) read.json = std::make_shared<const Json>(std::move(j));
    // Taken before the read: a change while reading is seen as a change on the next look.
    k.files.insert(k.files.begin(), KeptFile{path, mark, read, settled});
    if (k.files.size() > kKeptFilesMax) k.files.pop_back();
    return read;
}

void forget_kept_json(const QString& path) {
    KeptFiles& k = kept_files();
    std::lock_guard<std::mutex> lock(k.m);
    k.files.erase(std::remove_if(k.files.begin(), k.files.end(), [&](const KeptFile& f) { return f.path == path; }),
                  k.files.end());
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
