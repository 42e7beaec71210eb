// Archive extraction (ZIP in process, tar with any compression in process, RAR and 7z through
// 7-Zip) and ZIP compression.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "internal.h"
#include "quorvane.h"
#include "zuvo/output_file.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"

namespace quorvane {

using zuvo::u8;

namespace {

constexpr int kSevenZipTimeoutMs = 30 * 60 * 1000;

QString zip_error_text(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return text;
}

// A member name made safe: no drive, no leading separators, no "." or ".." parts.
QString clean_member(const QString& raw) {
    QString name = raw;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter()) name = name.mid(2);
    QStringList parts;
    for (const QString& p : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (p != QLatin1String(".") && p != QLatin1String("..")) parts << p;
    return parts.join(QLatin1Char('/'));
}

bool inside(const QString& root, const QString& path) {
    const QString r = QDir::cleanPath(root);
    const QString p = QDir::cleanPath(path);
    return p == r || p.startsWith(r + QLatin1Char('/'));
}

// A link at `link_path` pointing at `target` stays inside `root`.
bool link_stays_inside(const QString& root, const QString& link_path, const QString& target) {
    if (target.isEmpty()) return false;
    const QString resolved = target.startsWith(QLatin1Char('/')) ? target : folder_part(link_path) + QLatin1Char('/') + target;
    return inside(root, resolved);
}

// Where a path leads through the real folders and links (at most 40 links followed); parts
// that do not exist are taken as written.
QString real_place(const QString& path) {
    QStringList todo = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::reverse(todo.begin(), todo.end());
    QStringList done;
    int links = 0;
    while (!todo.isEmpty()) {
        const QString part = todo.takeLast();
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (!done.isEmpty()) done.removeLast();
            continue;
        }
        const QString here = QLatin1Char('/') + (done + QStringList{part}).join(QLatin1Char('/'));
        const QFileInfo info(here);
        if (info.isSymLink() && links < 40) {
            ++links;
            const QByteArray target = QFile::encodeName(here);
            char buf[PATH_MAX];
            const ssize_t k = ::readlink(target.constData(), buf, sizeof buf);
            if (k > 0) {
                const QString t = QFile::decodeName(QByteArray(buf, int(k)));
                if (t.startsWith(QLatin1Char('/'))) done.clear();
                QStringList more = t.split(QLatin1Char('/'), Qt::SkipEmptyParts);
                std::reverse(more.begin(), more.end());
                todo += more;
                continue;
            }
        }
        done << part;
    }
    return QLatin1Char('/') + done.join(QLatin1Char('/'));
}

// Links an extraction makes are checked once it ends, through the real folders and links: one
// that leads out of the destination is removed (a link checked alone can still lead out through
// another, "a" -> "." and "b" -> "a/a/a/.."). Links that were there before are left alone.
class LinkSweep {
public:
    explicit LinkSweep(const QString& root) : root_(root) {
        for (const auto& [path, target] : links()) before_.insert(path, target);
    }
    ~LinkSweep() { sweep(); }
    void sweep() {
        if (done_) return;
        done_ = true;
        const QString real_root = QFileInfo(root_).canonicalFilePath();
        if (real_root.isEmpty()) return;
        // Removing one link can change where another leads: until none is left that leads out.
        for (bool removed = true; removed;) {
            removed = false;
            for (const auto& [path, target] : links()) {
                if (before_.contains(path) && before_.value(path) == target) continue;
                if (inside(real_root, real_place(path))) continue;
                removed = ::unlink(QFile::encodeName(path).constData()) == 0 || removed;
            }
        }
    }

private:
    std::vector<std::pair<QString, QString>> links() const {
        std::vector<std::pair<QString, QString>> out;
        QDirIterator it(root_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            char buf[PATH_MAX];
            const ssize_t k = ::readlink(QFile::encodeName(p).constData(), buf, sizeof buf);
            if (k >= 0) out.emplace_back(p, QFile::decodeName(QByteArray(buf, int(k))));
        }
        return out;
    }
    QString root_;
    QHash<QString, QString> before_;
    bool done_ = false;
};

// Parent folders made, and none of them leads outside the root through a link.
void prepare_parent(const QString& root, const QString& path) {
    const QString parent = folder_part(path);
    const QString canon_root = QFileInfo(root).canonicalFilePath();
    // The nearest folder that is there already must lie inside before any folder is made under it.
    QString there = parent;
    while (!QFileInfo::exists(there) && there.size() > root.size()) there = folder_part(there);
    if (canon_root.isEmpty() || !inside(canon_root, QFileInfo(there).canonicalFilePath()))
        throw std::runtime_error("member path leaves the destination: '" + u8(path) + "'");
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        throw std::runtime_error("cannot create the folder '" + u8(parent) + "'");
    const QString canon_parent = QFileInfo(parent).canonicalFilePath();
    if (canon_root.isEmpty() || !inside(canon_root, canon_parent))
        throw std::runtime_error("member path leaves the destination: '" + u8(path) + "'");
}

void remove_existing(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir())) ::unlink(QFile::encodeName(path).constData());
}

// Showing the result is a courtesy: without a file manager the extraction still stands.
void show_folder(const QString& folder) { open_with_default(folder); }

int count_top_level(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
}

void extract_zip(const QString& archive, const QString& dest) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    if (!z) throw std::runtime_error(u8(zip_error_text(err)));
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw) throw std::runtime_error(zip_strerror(z));
        const QString raw_name = QString::fromUtf8(raw);
        const QString name = clean_member(raw_name);
        if (name.isEmpty()) continue;
        const QString path = dest + QLatin1Char('/') + name;
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &attr);
        const mode_t mode = opsys == ZIP_OPSYS_UNIX ? mode_t(attr >> 16) : 0;
        if (raw_name.endsWith(QLatin1Char('/')) || raw_name.endsWith(QLatin1Char('\\'))) {
            prepare_parent(dest, path + QStringLiteral("/x"));
            continue;
        }
        // The place is checked before the member is opened: a refused member leaves nothing open.
        prepare_parent(dest, path);
        remove_existing(path);
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f) throw std::runtime_error(zip_strerror(z));
        QByteArray link_target;
        int out = -1;
        if (!S_ISLNK(mode)) {
            out = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (out < 0) {
                const int e = errno;
                zip_fclose(f);
                throw std::runtime_error(std::string(std::strerror(e)) + ": '" + u8(path) + "'");
            }
        }
        // A member that cannot be read or written whole leaves no part of itself behind.
        auto give_up = [&](const std::string& why) {
            zip_fclose(f);
            if (out >= 0) {
                ::close(out);
                ::unlink(QFile::encodeName(path).constData());
            }
            throw std::runtime_error(why);
        };
        char buf[1 << 16];
        for (;;) {
            const zip_int64_t got = zip_fread(f, buf, sizeof buf);
            if (got < 0) give_up(zip_file_strerror(f));
            if (got == 0) break;
            if (out < 0) {
                link_target.append(buf, int(got));
                continue;
            }
            const ssize_t put = ::write(out, buf, size_t(got));
            if (put != got) give_up(std::string(std::strerror(put < 0 ? errno : ENOSPC)) + ": '" + u8(path) + "'");
        }
        zip_fclose(f);
        if (out >= 0) {
            if (mode & 0111) ::fchmod(out, 0755);
            zip_stat_t st;
            if (zip_stat_index(z, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) {
                const struct timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
                ::futimens(out, times);
            }
            if (::close(out) != 0) {
                const int e = errno;
                ::unlink(QFile::encodeName(path).constData());
                throw std::runtime_error(std::string(std::strerror(e)) + ": '" + u8(path) + "'");
            }
        } else {
            const QString target = QString::fromUtf8(link_target);
            if (link_stays_inside(dest, path, target)) ::symlink(link_target.constData(), QFile::encodeName(path).constData());
        }
    }
}

void extract_tar(const QString& archive, const QString& dest) {
    struct archive* in = archive_read_new();
    struct archive* out = archive_write_disk_new();
    struct Closer {
        struct archive* in;
        struct archive* out;
        ~Closer() {
            archive_read_free(in);
            archive_write_free(out);
        }
    } closer{in, out};
    archive_read_support_filter_all(in);
    archive_read_support_format_tar(in);
    archive_write_disk_set_options(out, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_UNLINK | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                            ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    // The library's message, with the system's reason when it gives one ("Write failed: No
    // space left on device").
    auto why = [](struct archive* a) {
        const char* said = archive_error_string(a);
        std::string text = said ? said : "archive error";
        const int e = archive_errno(a);
        for (const int system : {ENOSPC, EDQUOT, EFBIG, EIO, EACCES, EPERM, EROFS, ENAMETOOLONG})
            if (e == system && text.find(std::strerror(e)) == std::string::npos) text += std::string(": ") + std::strerror(e);
        return text;
    };
    auto fail = [&why](struct archive* a) { throw std::runtime_error(why(a)); };
    if (archive_read_open_filename(in, QFile::encodeName(archive).constData(), 1 << 16) != ARCHIVE_OK) fail(in);
    for (;;) {
        archive_entry* e = nullptr;
        const int r = archive_read_next_header(in, &e);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) fail(in);
        const char* raw = archive_entry_pathname_utf8(e);
        if (!raw) raw = archive_entry_pathname(e);
        const QString name = clean_member(QString::fromUtf8(raw ? raw : ""));
        if (name.isEmpty()) continue;
        const QString path = dest + QLatin1Char('/') + name;
        if (archive_entry_filetype(e) == AE_IFLNK) {
            const char* t = archive_entry_symlink_utf8(e);
            if (!t) t = archive_entry_symlink(e);
            if (!link_stays_inside(dest, path, QString::fromUtf8(t ? t : ""))) continue;
        }
        if (const char* hard = archive_entry_hardlink(e)) {
            const QString h = clean_member(QString::fromUtf8(hard));
            if (h.isEmpty()) continue;
            archive_entry_copy_hardlink(e, QFile::encodeName(dest + QLatin1Char('/') + h).constData());
        }
        const int type = archive_entry_filetype(e);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK && !archive_entry_hardlink(e)) continue;  // no devices or fifos
        prepare_parent(dest, path);
        archive_entry_copy_pathname(e, QFile::encodeName(path).constData());
        archive_entry_set_perm(e, type == AE_IFDIR ? 0755 : (archive_entry_perm(e) & 0111 ? 0755 : 0644));
        if (archive_write_header(out, e) < ARCHIVE_WARN) fail(out);
        // A file that cannot be read or written whole leaves no part of itself behind.
        const bool data = archive_entry_size(e) > 0 && type == AE_IFREG;
        auto give_up = [&](struct archive* a) {
            const std::string text = why(a);
            if (data) {
                archive_write_finish_entry(out);
                ::unlink(QFile::encodeName(path).constData());
            }
            throw std::runtime_error(text);
        };
        if (data) {
            const void* buf = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int rr = archive_read_data_block(in, &buf, &size, &offset);
                if (rr == ARCHIVE_EOF) break;
                if (rr < ARCHIVE_WARN) give_up(in);
                // A short write (a full disk) is only a warning to the library: here it ends the file.
                if (archive_write_data_block(out, buf, size, offset) != ARCHIVE_OK) give_up(out);
            }
        }
        if (archive_write_finish_entry(out) < ARCHIVE_WARN) give_up(out);
    }
}

// Moves what 7-Zip extracted into `from` to `to`, under the checks the ZIP members pass: every
// folder lies inside `root` through the real folders and links, a link or file already in the
// place of a file is replaced, never written through; links leading out, devices, pipes and
// sockets are left behind, and so is a file with hard links outside `from` (`names` counts its
// names there) and an entry whose name is no UTF-8.
void move_in(const QString& from, const QString& to, const QString& root, const QHash<QPair<dev_t, ino_t>, int>& names) {
    const QStringList entries = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        const QString src = from + QLatin1Char('/') + name;
        const QString path = to + QLatin1Char('/') + name;
        const QByteArray src_name = QFile::encodeName(src), path_name = QFile::encodeName(path);
        struct stat st;
        if (::lstat(src_name.constData(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            prepare_parent(root, path + QStringLiteral("/x"));
            ::chmod(src_name.constData(), 0700);  // an archive's folder may forbid its own reading
            move_in(src, path, root, names);
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            ::utimensat(AT_FDCWD, path_name.constData(), times, AT_SYMLINK_NOFOLLOW);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            char buf[PATH_MAX];
            const ssize_t k = ::readlink(src_name.constData(), buf, sizeof buf);
            if (k <= 0 || !link_stays_inside(root, path, QFile::decodeName(QByteArray(buf, int(k))))) continue;
        } else if (!S_ISREG(st.st_mode) || st.st_nlink > nlink_t(names.value({st.st_dev, st.st_ino}))) {
            continue;
        } else {
            ::chmod(src_name.constData(), st.st_mode & 0111 ? 0755 : 0644);
        }
        prepare_parent(root, path);
        remove_existing(path);
        if (::rename(src_name.constData(), path_name.constData()) != 0)
            throw std::runtime_error(std::string(std::strerror(errno)) + ": '" + u8(path) + "'");
    }
}

// Removes a folder and everything in it, never following a link; names are taken as the bytes
// they are (a name that is no UTF-8 goes too), and a folder that forbids reading is opened.
void remove_tree(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(path.constData());
        return;
    }
    ::chmod(path.constData(), 0700);
    std::vector<QByteArray> names;
    if (DIR* d = ::opendir(path.constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    for (const QByteArray& name : names) remove_tree(path + '/' + name);
    ::rmdir(path.constData());
}

// 7-Zip writes through links it finds where it extracts: it extracts into a fresh folder of
// its own inside the destination, and the entries are moved in from there (a failed run leaves
// nothing behind).
void extract_7z(const QString& seven, const QString& archive, const QString& root) {
    QByteArray fresh_name = QFile::encodeName(root + QStringLiteral("/.zuvo-extract-XXXXXX"));
    if (!::mkdtemp(fresh_name.data())) throw std::runtime_error(std::string(std::strerror(errno)) + ": '" + u8(root) + "'");
    const QString fresh = QFile::decodeName(fresh_name);
    struct Remover {
        QByteArray at;
        ~Remover() { remove_tree(at); }
    } remover{fresh_name};

    zuvo::platform::RunOptions o;
    o.program = seven;
    o.args = QStringList{QStringLiteral("x"), archive, QStringLiteral("-o") + fresh, QStringLiteral("-y")};
    o.timeout_ms = kSevenZipTimeoutMs;
    o.c_locale = true;
    const auto r = zuvo::platform::program_runner().run(o);
    if (!r.started) throw std::runtime_error("7-Zip could not be started: " + u8(seven));
    if (r.timed_out) throw std::runtime_error("7-Zip did not finish within " + std::to_string(kSevenZipTimeoutMs / 60000) + " minutes");
    if (r.exit_code != 0) {
        QString why;
        for (const QByteArray& stream : {r.err, r.out}) {
            for (const QByteArray& line : stream.split('\n')) {
                const QString l = QString::fromUtf8(line).trimmed();
                if (l.startsWith(QStringLiteral("ERROR")) || l.contains(QStringLiteral("Error"))) {
                    why = l;
                    break;
                }
            }
            if (!why.isEmpty()) break;
        }
        throw std::runtime_error("7-Zip failed (exit code " + std::to_string(r.exit_code) + ")" + (why.isEmpty() ? "" : ": " + u8(why)));
    }
    QHash<QPair<dev_t, ino_t>, int> names;
    QDirIterator it(fresh, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st;
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) == 0 && S_ISREG(st.st_mode)) ++names[{st.st_dev, st.st_ino}];
    }
    ::chmod(fresh_name.constData(), 0700);
    move_in(fresh, root, root, names);
}

// A ZIP archive written straight into an open file (libzip's own file target writes beside the
// file under a name of its own and renames that into place).
struct FdSink {
    int fd;
    zip_error_t error;
};

zip_int64_t fd_sink(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<FdSink*>(ud);
    auto failed = [s](int code) {
        zip_error_set(&s->error, code, errno);
        return zip_int64_t(-1);
    };
    switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                                                  ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                                                  ZIP_SOURCE_REMOVE, -1);
        case ZIP_SOURCE_STAT: {
            // Always a new, empty archive.
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
            if (!st) return -1;
            zip_stat_init(st);
            st->size = 0;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_COMMIT_WRITE:
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
            if (::ftruncate(s->fd, 0) != 0 || ::lseek(s->fd, 0, SEEK_SET) != 0) return failed(ZIP_ER_WRITE);
            return 0;
        case ZIP_SOURCE_WRITE: {
            const char* p = static_cast<const char*>(data);
            zip_uint64_t left = len;
            while (left > 0) {
                const ssize_t n = ::write(s->fd, p, size_t(left));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    if (n == 0) errno = ENOSPC;
                    return failed(ZIP_ER_WRITE);
                }
                p += n;
                left -= zip_uint64_t(n);
            }
            return zip_int64_t(len);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &s->error);
            if (!args) return -1;
            if (::lseek(s->fd, off_t(args->offset), args->whence) < 0) return failed(ZIP_ER_SEEK);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: {
            const off_t at = ::lseek(s->fd, 0, SEEK_CUR);
            if (at < 0) return failed(ZIP_ER_TELL);
            return zip_int64_t(at);
        }
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

QString file_extract(const QString& archive_path, const QString& destination) {
    const QString archive = _resolve_path(archive_path);
    if (archive.isEmpty()) return QStringLiteral("❌ Archive nahi mila: ") + archive_path;
    const QString kind = kind_text(archive);
    QString dest = destination;
    if (dest.isEmpty()) {
        const QString name = final_name(archive);
        dest = join_path(folder_part(archive), name.left(name.size() - kind.size()));
    }
    if (!QDir().mkpath(dest) || !QFileInfo(dest).isDir())
        throw ToolError("cannot create the folder '" + u8(dest) + "'");
    const QString root = QDir::cleanPath(QFileInfo(dest).absoluteFilePath());
    LinkSweep links(root);
    try {
        if (kind == QLatin1String(".zip")) {
            extract_zip(archive, root);
            links.sweep();
            const int count = count_top_level(root);
            show_folder(root);
            return QStringLiteral("✅ ") + QString::number(count) + QStringLiteral(" files extract ho gayi: ") + dest;
        }
        if (kind == QLatin1String(".tar") || kind == QLatin1String(".gz") || kind == QLatin1String(".bz2") || kind == QLatin1String(".tgz")) {
            extract_tar(archive, root);
            links.sweep();
            show_folder(root);
            return QStringLiteral("✅ Extract ho gaya: ") + dest;
        }
        if (kind == QLatin1String(".rar") || kind == QLatin1String(".7z")) {
            const auto seven = _find_7zip();
            if (!seven) return QStringLiteral("❌ .rar/.7z ke liye 7-Zip install karo");
            extract_7z(*seven, archive, root);
            links.sweep();
            show_folder(root);
            return QStringLiteral("✅ Extract ho gaya: ") + dest;
        }
        return QStringLiteral("❌ Format supported nahi: ") + kind;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString file_compress(const QString& source, const QString& output_name, const QString& format) {
    const QString src = _resolve_path(source);
    if (src.isEmpty()) return QStringLiteral("❌ Source nahi mila: ") + source;
    QString out = output_name.isEmpty() ? src + QLatin1Char('.') + format : output_name;
    if (!out.endsWith(QLatin1Char('.') + format)) out += QLatin1Char('.') + format;
    if (format != QLatin1String("zip")) return QStringLiteral("❌ Format ") + format + QStringLiteral(" ke liye 7-Zip use karo");
    try {
        const QString own = QDir::cleanPath(QFileInfo(out).absoluteFilePath());
        // Written whole beside its place: an archive that fails half way leaves the old one.
        zuvo::OutputFile file(out);
        if (!file.open()) throw std::runtime_error(u8(file.error()));
        struct stat part {};
        ::fstat(file.fd(), &part);
        FdSink sink{file.fd(), {}};
        zip_error_init(&sink.error);
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* target = zip_source_function_create(fd_sink, &sink, &ze);
        if (!target) throw std::runtime_error(zip_error_strerror(&ze));
        zip_t* z = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &ze);
        if (!z) {
            zip_source_free(target);
            throw std::runtime_error(std::string(zip_error_strerror(&ze)) + ": '" + u8(out) + "'");
        }
        int added = 0;
        // Only files that hold data (a link stands for the file it leads to): a pipe, a device or
        // a socket is never opened, as reading one can wait for good, nor a file of /proc, whose
        // "files" show no size or one they never end at (/proc/kcore); nor the unfinished archive.
        auto add = [&](const QString& file_path, const QString& entry) {
            const QByteArray name = QFile::encodeName(file_path);
            struct stat st;
            struct statfs fs;
            if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
            if (::statfs(name.constData(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) return false;
            if (st.st_dev == part.st_dev && st.st_ino == part.st_ino) return true;
            ++added;
            zip_source_t* s = zip_source_file(z, name.constData(), 0, -1);
            if (!s) throw std::runtime_error(std::string(zip_strerror(z)) + ": '" + u8(file_path) + "'");
            const zip_int64_t idx = zip_file_add(z, entry.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (idx < 0) {
                zip_source_free(s);
                throw std::runtime_error(zip_strerror(z));
            }
            zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 0);
            return true;
        };
        try {
            const QFileInfo info(src);
            if (info.isDir()) {
                const QString base = folder_part(QDir::cleanPath(info.absoluteFilePath()));
                const int cut = base == QLatin1String("/") ? 1 : base.size() + 1;
                // Top down: a folder's files, then its sub-folders, in the file system's order.
                std::function<void(const QString&)> walk = [&](const QString& folder) {
                    const QFileInfoList entries =
                        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
                    QStringList subs;
                    for (const QFileInfo& e : entries) {
                        if (e.isDir()) {
                            if (!e.isSymLink()) subs << e.absoluteFilePath();
                            continue;
                        }
                        const QString path = QDir::cleanPath(e.absoluteFilePath());
                        if (path == own) continue;  // never the archive itself
                        add(path, path.mid(cut));
                    }
                    for (const QString& s : subs) walk(s);
                };
                walk(QDir::cleanPath(info.absoluteFilePath()));
            } else if (!add(QDir::cleanPath(info.absoluteFilePath()), final_name(src))) {
                throw std::runtime_error("not a regular file: '" + u8(src) + "'");
            }
        } catch (...) {
            zip_discard(z);
            throw;
        }
        if (zip_close(z) != 0) {
            const std::string why = zip_strerror(z);
            zip_discard(z);
            throw std::runtime_error(why);
        }
        if (added == 0) {
            // libzip writes nothing for an empty archive; an empty ZIP is its end record alone.
            QByteArray empty("PK\x05\x06", 4);
            empty.append(18, '\0');
            if (::ftruncate(file.fd(), 0) != 0 || ::lseek(file.fd(), 0, SEEK_SET) != 0 || !file.write(empty))
                throw std::runtime_error(u8(file.error().isEmpty() ? zuvo::errno_text(errno, out) : file.error()));
        }
        if (file.commit() != zuvo::OutputFile::Put::Done) throw std::runtime_error(u8(file.error()));
        return QStringLiteral("✅ Compressed: ") + out + QStringLiteral(" (") + kb_text(QFileInfo(out).size()) + QStringLiteral(" KB)");
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

}  // namespace quorvane
