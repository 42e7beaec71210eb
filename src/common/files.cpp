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

namespace {

// A folder that lets nobody else in (the user's stores): a new file in it is owner-only too.
bool private_folder_of(const QString& path) {
#ifdef _WIN32
    Q_UNUSED(path);
    return false;
#else
    struct stat st;
    return ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) == 0 && (st.st_mode & 077) == 0;
#endif
}

}  // namespace

bool write_file_atomic(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile file(path);
    const bool fresh = !QFileInfo::exists(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // A file that is there keeps its mode (QSaveFile copies it).
    if (fresh && private_folder_of(path)) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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

namespace {

// Blank -> Missing; `out` is set only when the bytes parse.
StoreState parse_store(const QByteArray& bytes, Json& out) {
    if (bytes.trimmed().isEmpty()) return StoreState::Missing;
    Json parsed;
    if (!json_parse(std::string(bytes.constData(), size_t(bytes.size())), parsed)) return StoreState::Damaged;
    out = std::move(parsed);
    return StoreState::Ok;
}

}  // namespace

StoreState read_json_file(const QString& path, Json& out) {
    // Opened first, asked about only when that fails: while a rename puts a new file in place, a
    // look by name may still find the old one with no name left (QFile::exists() then calls it
    // gone), yet an open gets the old file or the new one, each whole.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QFileInfo::exists(path) ? StoreState::Damaged : StoreState::Missing;
    return parse_store(f.readAll(), out);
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
    KeptJson content;  // what a look-up gets
    bool settled = false;
    // While the file may still change without a new mark: the bytes last read, and what they
    // parsed to (content may be the last good parse instead).
    QByteArray bytes;
    StoreState bytes_state = StoreState::Missing;
    std::shared_ptr<const Json> good;  // the last content that parsed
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
    auto it = std::find_if(k.files.begin(), k.files.end(), [&](const KeptFile& f) { return f.path == path; });
    if (it != k.files.end()) {
        std::rotate(k.files.begin(), it, it + 1);
        it = k.files.begin();
        if (mark.exists && it->settled && it->mark == mark) return it->content;
    }
    if (!mark.exists) {
        if (it != k.files.end()) k.files.erase(it);
        return KeptJson();
    }
    const bool settled = now_ns() - mark.mtime_ns >= kSettleNs;
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? f.readAll() : QByteArray();
    if (it == k.files.end()) {
        k.files.insert(k.files.begin(), KeptFile{path, {}, {}, false, {}, StoreState::Missing, nullptr});
        if (k.files.size() > kKeptFilesMax) k.files.pop_back();
        it = k.files.begin();
    } else if (opened && it->mark == mark && it->bytes == bytes && !it->settled) {
        // The same bytes as the last look: not parsed again. Once settled, a file that would not
        // parse is what it is.
        if (settled && it->bytes_state != StoreState::Ok) it->content = KeptJson{it->bytes_state, nullptr};
        it->settled = settled;
        if (settled) it->bytes.clear();
        return it->content;
    }
    Json j;
    const StoreState state = opened ? parse_store(bytes, j) : StoreState::Damaged;
    KeptFile& e = *it;
    e.mark = mark;  // taken before the read: a change while reading is seen on the next look
    e.settled = settled;
    e.bytes = settled || !opened ? QByteArray() : bytes;
    e.bytes_state = state;
    if (state == StoreState::Ok) {
        e.good = std::make_shared<const Json>(std::move(j));
        e.content = KeptJson{StoreState::Ok, e.good};
    } else if (!settled && e.good) {
        // Emptied or half written a moment ago (an editor saving, `echo > file`): the last good
        // content stands until the file has settled.
        e.content = KeptJson{StoreState::Ok, e.good};
    } else {
        e.content = KeptJson{state, nullptr};
    }
    return e.content;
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
