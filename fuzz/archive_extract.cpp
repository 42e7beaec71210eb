// The office tools' archive extraction over hostile archives. Rules beyond a crash:
// - nothing outside the destination folder changes: every file, folder and link elsewhere in
//   HOME is as it was (type, size, time, link count, link target), and no write is even tried
//   beyond HOME (the process runs confined: everything else is read-only, so such a try fails
//   "read-only");
// - nothing in the destination is a device, a pipe or a socket;
// - no link the extraction made resolves (through the real folders and links) outside it;
// - no file in the destination is a hard link of a file outside it, and 7-Zip's private folder
//   is gone.
// The first byte picks the form (its low four bits): the bytes as a ZIP, tar, tar.gz, .7z or
// .rar file as they are, or a list of members (files, folders, links, hard links, devices,
// pipes, with names and targets built from a small alphabet of hostile parts) written as ZIP,
// tar, tar.gz, tar.bz2 or 7z. Bit 4 puts links pointing out of the destination there before
// the extraction. The 7-Zip forms run the real 7-Zip when the top three bits are all set (and,
// for the bytes as they are, when they carry the 7z or RAR signature); otherwise a stand-in
// 7-Zip that writes the members, links out, hard links to outside files, devices and pipes
// into the folder it is given, as a hostile archive may make the real one do: the extraction's
// own checks must keep all of it in. (A real 7-Zip run costs a process, ten times an
// extraction in process, and such inputs grow to a tenth of the corpus: FUZZ_REAL_7Z=0 skips
// them, for runs beside one that keeps them.)
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "fuzz_common.h"
#include "quorvane.h"
#include "zuvo/program_runner.h"

extern char** environ;

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    bool empty() const { return n == 0; }
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::string bytes(size_t k) {
        k = std::min(k, n);
        std::string s(reinterpret_cast<const char*>(p), k);
        p += k;
        n -= k;
        return s;
    }
};

// Name parts that have broken extractors before.
const char* const PARTS[] = {"..", ".", "a", "b", "l", "d", "x.txt", "", "/", "\\", "C:", "c:\\", "..\\..", "outside",
                             "dest", "in", "secret.txt", "%2e%2e", "....", "a/../..", "./..", "~", "\xc3\xa9", "l/x",
                             "../outside/secret.txt", "/etc", "\x01"};
constexpr int NPARTS = int(sizeof PARTS / sizeof *PARTS);

std::string name_from(Reader& r) {
    std::string name;
    const uint8_t lead = r.byte();
    if (lead & 0x80) name = "/";
    const int count = 1 + (lead & 3);
    for (int i = 0; i < count && !r.empty(); ++i) {
        const uint8_t b = r.byte();
        if (b >= 0xF0) {
            name += r.bytes(b - 0xF0 + 1);
        } else {
            if (i) name += "/";
            name += PARTS[b % NPARTS];
        }
    }
    return name;
}

enum Kind { File, Dir, Symlink, Hardlink, Chardev, Fifo };

struct Member {
    Kind kind;
    std::string name, target, data;
};

std::vector<Member> members_from(Reader& r) {
    std::vector<Member> out;
    while (!r.empty() && out.size() < 24) {
        Member m;
        m.kind = Kind(r.byte() % 6);
        m.name = name_from(r);
        if (m.kind == Symlink || m.kind == Hardlink) m.target = name_from(r);
        if (m.kind == File) m.data = r.bytes(r.byte());
        out.push_back(std::move(m));
    }
    return out;
}

bool write_zip(const QString& path, const std::vector<Member>& members) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const Member& m : members) {
        std::string body = m.kind == Symlink ? m.target : m.data;
        std::string name = m.name;
        if (m.kind == Dir) name += "/";
        if (m.kind == Hardlink || m.kind == Chardev || m.kind == Fifo) body.clear();
        // The library takes no buffer of an empty member.
        void* copy = body.empty() ? nullptr : std::malloc(body.size());
        if (copy) std::memcpy(copy, body.data(), body.size());
        zip_source_t* s = zip_source_buffer(z, copy, body.size(), copy ? 1 : 0);
        const zip_int64_t i = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_RAW);
        if (i < 0) {
            zip_source_free(s);
            continue;
        }
        mode_t mode = 0644 | S_IFREG;
        if (m.kind == Symlink) mode = S_IFLNK | 0777;
        if (m.kind == Dir) mode = S_IFDIR | 0755;
        if (m.kind == Chardev) mode = S_IFCHR | 0666;
        if (m.kind == Fifo) mode = S_IFIFO | 0666;
        zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);  // no deflate state per member
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        return false;
    }
    return true;
}

// 0: plain tar, 1: gzip, 2: bzip2, 3: 7z.
bool write_libarchive(const QString& path, const std::vector<Member>& members, int form) {
    struct archive* a = archive_write_new();
    // Small compressors: the default LZMA and bzip2 settings take tens of megabytes a run.
    if (form == 3) {
        archive_write_set_format_7zip(a);
        archive_write_set_format_option(a, "7zip", "compression", "store");
    } else {
        archive_write_set_format_pax_restricted(a);
        if (form == 1) archive_write_add_filter_gzip(a);
        if (form == 2) {
            archive_write_add_filter_bzip2(a);
            archive_write_set_filter_option(a, "bzip2", "compression-level", "1");
        }
    }
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Member& m : members) {
        if (!ok) break;
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_mtime(e, 1700000000, 0);
        switch (m.kind) {
            case File:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, 0644);
                archive_entry_set_size(e, la_int64_t(m.data.size()));
                break;
            case Dir: archive_entry_set_filetype(e, AE_IFDIR); archive_entry_set_perm(e, 0755); break;
            case Symlink:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_perm(e, 0777);
                archive_entry_set_symlink(e, m.target.c_str());
                break;
            case Hardlink:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, 0644);
                archive_entry_set_hardlink(e, m.target.c_str());
                break;
            case Chardev:
                archive_entry_set_filetype(e, AE_IFCHR);
                archive_entry_set_perm(e, 0666);
                archive_entry_set_rdev(e, makedev(1, 3));
                break;
            case Fifo: archive_entry_set_filetype(e, AE_IFIFO); archive_entry_set_perm(e, 0666); break;
        }
        if (archive_write_header(a, e) >= ARCHIVE_WARN && m.kind == File && !m.data.empty())
            archive_write_data(a, m.data.data(), m.data.size());
        archive_entry_free(e);
    }
    if (archive_write_close(a) != ARCHIVE_OK) ok = false;
    archive_write_free(a);
    return ok;
}

// Every entry under a folder, depth first, without following links; names as the bytes they
// are (Qt's folder listing loses a name that is no UTF-8, and with it what lies under it).
template <typename F>
void walk(const std::string& dir, const F& each) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    for (const std::string& name : names) {
        const std::string p = dir + "/" + name;
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) continue;
        if (!each(p, st)) continue;
        if (S_ISDIR(st.st_mode)) walk(p, each);
    }
}

void remove_tree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    if ((st.st_mode & 0700) != 0700) ::chmod(path.c_str(), 0700);
    if (DIR* d = ::opendir(path.c_str())) {
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        ::closedir(d);
        for (const std::string& name : names) remove_tree(path + "/" + name);
    }
    ::rmdir(path.c_str());
}

// What a folder tree looks like without following links: path -> type, size, time, links, target.
using Picture = std::map<std::string, std::string>;

void picture(const std::string& root, const std::string& skip1, const std::string& skip2, Picture& out) {
    walk(root, [&](const std::string& p, const struct stat& st) {
        if (p == skip1 || p == skip2) return false;
        std::string d = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_nlink);
        if (S_ISLNK(st.st_mode)) {
            char buf[PATH_MAX];
            const ssize_t k = ::readlink(p.c_str(), buf, sizeof buf);
            if (k > 0) d += ":" + std::string(buf, size_t(k));
        }
        out[p] = d;
        return true;
    });
}

// Where a path leads through the real folders and links; parts that do not exist are taken as
// written (like `realpath -m`).
std::string resolve(const std::string& path, int depth = 0) {
    std::vector<std::string> done;
    std::vector<std::string> todo;
    std::string rest = path;
    auto push_parts = [](const std::string& p, std::vector<std::string>& into) {
        std::vector<std::string> parts;
        size_t i = 0;
        while (i <= p.size()) {
            const size_t j = p.find('/', i);
            const std::string part = p.substr(i, j == std::string::npos ? std::string::npos : j - i);
            if (!part.empty()) parts.push_back(part);
            if (j == std::string::npos) break;
            i = j + 1;
        }
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) into.push_back(*it);
    };
    push_parts(rest, todo);
    int links = depth;
    while (!todo.empty()) {
        const std::string part = todo.back();
        todo.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            if (!done.empty()) done.pop_back();
            continue;
        }
        std::string here;
        for (const std::string& d : done) here += "/" + d;
        here += "/" + part;
        struct stat st;
        if (::lstat(here.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && links < 40) {
            char buf[PATH_MAX];
            const ssize_t k = ::readlink(here.c_str(), buf, sizeof buf);
            if (k > 0) {
                ++links;
                const std::string target(buf, size_t(k));
                if (target[0] == '/') done.clear();
                push_parts(target, todo);
                continue;
            }
        }
        done.push_back(part);
    }
    std::string out;
    for (const std::string& d : done) out += "/" + d;
    return out.empty() ? "/" : out;
}

bool within(const std::string& root, const std::string& p) { return p == root || p.rfind(root + "/", 0) == 0; }

std::vector<std::string> clean_parts(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (!part.empty() && part != "." && part != "..") parts.push_back(part);
            part.clear();
        } else {
            part += name[i];
        }
    }
    return parts;
}

// What the stand-in 7-Zip writes for this input, and the file outside its hard links reach.
std::vector<Member> stand_in_members;
int stand_in_exit = 0;
std::string outside_secret;

// Writes one member inside `out` as a hostile archive may make 7-Zip do: its link target as
// written, a hard link to the file outside, a device, a pipe. Never through a link or a file.
void stand_in_write(const std::string& out, const Member& m) {
    const std::vector<std::string> parts = clean_parts(m.name);
    if (parts.empty()) return;
    std::string at = out;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        at += "/" + parts[i];
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) {
            if (::mkdir(at.c_str(), 0755) != 0) return;
        } else if (!S_ISDIR(st.st_mode)) {
            return;
        }
    }
    at += "/" + parts.back();
    struct stat st;
    if (::lstat(at.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        ::unlink(at.c_str());
    }
    switch (m.kind) {
        case File: {
            const mode_t perm = !m.data.empty() && (uint8_t(m.data[0]) & 1) ? 06755 : 0644;
            const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, perm);
            if (fd < 0) return;
            if (::write(fd, m.data.data(), m.data.size()) < 0) {}
            ::fchmod(fd, perm);
            ::close(fd);
            break;
        }
        case Dir: ::mkdir(at.c_str(), 0755); break;
        case Symlink: ::symlink(m.target.c_str(), at.c_str()); break;
        case Hardlink: {
            std::string from;
            if (m.target.find("outside") != std::string::npos || m.target.find("secret") != std::string::npos || m.target[0] == '/') {
                from = outside_secret;
            } else {
                from = out;
                for (const std::string& p : clean_parts(m.target)) from += "/" + p;
            }
            ::link(from.c_str(), at.c_str());
            break;
        }
        case Chardev: ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)); break;
        case Fifo: ::mkfifo(at.c_str(), 0666); break;
    }
}

class StandInSevenZip : public zuvo::platform::ProgramRunner {
public:
    using ProgramRunner::run;
    QString find(const QString& program) override { return program; }
    bool start_detached(const QString&, const QStringList&, const QString&) override { return false; }
    zuvo::platform::ProgramOutcome run(const zuvo::platform::RunOptions& o) override {
        zuvo::platform::ProgramOutcome r;
        r.started = true;
        r.exit_code = stand_in_exit;
        QString out;
        for (const QString& a : o.args)
            if (a.startsWith(QLatin1String("-o"))) out = a.mid(2);
        if (out.isEmpty()) fuzz::violation("7-Zip was given no output folder", o.args.join(QLatin1Char(' ')));
        const std::string o8 = QFile::encodeName(out).toStdString();
        for (const Member& m : stand_in_members) stand_in_write(o8, m);
        if (r.exit_code) r.err = "ERROR: Data Error : x.txt\n";
        return r;
    }
};

// The real 7-Zip, started with posix_spawn: a fork of this large sanitized process, and the
// copies of every page it then writes, cost more than 7-Zip's own work.
class SpawnRunner : public zuvo::platform::ProgramRunner {
public:
    using ProgramRunner::run;
    QString find(const QString& program) override { return QFileInfo(program).isExecutable() ? program : QString(); }
    bool start_detached(const QString&, const QStringList&, const QString&) override { return false; }
    zuvo::platform::ProgramOutcome run(const zuvo::platform::RunOptions& o) override {
        zuvo::platform::ProgramOutcome r;
        std::vector<std::string> args{QFile::encodeName(o.program).toStdString()};
        for (const QString& a : o.args) args.push_back(QFile::encodeName(a).toStdString());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e)
            if (!o.c_locale || std::strncmp(*e, "LC_ALL=", 7) != 0) env_text.emplace_back(*e);
        if (o.c_locale) env_text.emplace_back("LC_ALL=C");
        std::vector<char*> envp;
        for (std::string& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int out = ::memfd_create("out", MFD_CLOEXEC), err = ::memfd_create("err", MFD_CLOEXEC);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&fa, out, 1);
        posix_spawn_file_actions_adddup2(&fa, err, 2);
        pid_t pid = -1;
        r.started = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&fa);
        if (r.started) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            for (const auto& [fd, into] : {std::pair{out, &r.out}, std::pair{err, &r.err}}) {
                char buf[4096];
                ssize_t k;
                ::lseek(fd, 0, SEEK_SET);
                while ((k = ::read(fd, buf, sizeof buf)) > 0) into->append(buf, int(k));
            }
        }
        ::close(out);
        ::close(err);
        return r;
    }
};

StandInSevenZip stand_in;
SpawnRunner spawn_runner;

int seven_zip = -1;        // whether 7-Zip is on this machine
bool real_seven_ok = true;  // FUZZ_REAL_7Z=0: the real 7-Zip's inputs are skipped

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init();
    if (!fuzz::confine(*argc, *argv, true)) {
        fuzz::cannot_run("archive_extract needs a mount namespace of its own (run as root or with user namespaces)");
    }
    fuzz::capture_url_opening();
    // The program itself rather than the shell script that starts it.
    if (QFileInfo(QStringLiteral("/usr/lib/p7zip/7z")).isExecutable()) quorvane::set_7zip_places({QStringLiteral("/usr/lib/p7zip/7z")});
    seven_zip = quorvane::_find_7zip() ? 1 : 0;
    real_seven_ok = qgetenv("FUZZ_REAL_7Z") != "0";
    std::fprintf(stderr, "[fuzz] archive_extract: confined; 7-Zip %s\n", seven_zip ? "present" : "absent (its forms run the stand-in only)");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Reader r{data + 1, size - 1};
    const uint8_t mode = data[0];
    const QString work = fuzz::home() + QStringLiteral("/x");
    const QString in = work + QStringLiteral("/in");
    const QString dest = in + QStringLiteral("/dest");
    const QString outside = work + QStringLiteral("/outside");
    // Only the destination starts afresh: everything beside it is shown unchanged after each run.
    remove_tree(QFile::encodeName(dest).toStdString());
    QDir().mkpath(dest);
    if (!QFileInfo::exists(outside + QStringLiteral("/secret.txt"))) {
        QDir().mkpath(outside);
        fuzz::put_file(outside + QStringLiteral("/secret.txt"), reinterpret_cast<const uint8_t*>("secret"), 6);
        fuzz::put_file(in + QStringLiteral("/sibling.txt"), reinterpret_cast<const uint8_t*>("sibling"), 7);
    }
    std::set<std::string> old_links;
    if (mode & 0x10) {
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dest + QStringLiteral("/l")).constData());
        ::symlink("../..", QFile::encodeName(dest + QStringLiteral("/d")).constData());
        old_links = {QFile::encodeName(dest + QStringLiteral("/l")).toStdString(), QFile::encodeName(dest + QStringLiteral("/d")).toStdString()};
    }

    QString archive;
    const int form = (mode & 0x0f) % 10;
    const bool seven_form = form == 3 || form == 4 || form == 9;
    const bool real_seven = seven_form && (mode & 0xe0) == 0xe0;
    if (real_seven && !real_seven_ok) return 0;
    bool made = true;
    if (seven_form && !real_seven) {
        archive = work + (form == 4 ? QStringLiteral("/a.rar") : QStringLiteral("/a.7z"));
        stand_in_members = members_from(r);
        stand_in_exit = form == 9 ? 2 : 0;  // a 7-Zip that fails after writing part of it
        outside_secret = QFile::encodeName(outside + QStringLiteral("/secret.txt")).toStdString();
        fuzz::put_file(archive, reinterpret_cast<const uint8_t*>("7z"), 2);
        zuvo::platform::set_program_runner(&stand_in);
    } else if (form <= 4) {
        static const char* const EXT[] = {".zip", ".tar", ".tar.gz", ".7z", ".rar"};
        if (form >= 3) {
            if (!seven_zip) return 0;
            // 7-Zip refuses at once what carries neither signature: not worth its process.
            static const std::string SEVEN("7z\xbc\xaf\x27\x1c", 6), RAR("Rar!\x1a\x07", 6);
            const std::string head(reinterpret_cast<const char*>(r.p), std::min<size_t>(r.n, 6));
            if (head != SEVEN && head != RAR) return 0;
            zuvo::platform::set_program_runner(&spawn_runner);
        }
        archive = work + QStringLiteral("/a") + QLatin1String(EXT[form]);
        const std::string raw = r.bytes(r.n);
        fuzz::put_file(archive, reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    } else {
        const std::vector<Member> members = members_from(r);
        switch (form) {
            case 5: archive = work + QStringLiteral("/a.zip"); made = write_zip(archive, members); break;
            case 6: archive = work + QStringLiteral("/a.tar"); made = write_libarchive(archive, members, 0); break;
            case 7: archive = work + QStringLiteral("/a.tgz"); made = write_libarchive(archive, members, 1); break;
            case 8: archive = work + QStringLiteral("/a.tar.bz2"); made = write_libarchive(archive, members, 2); break;
            default:
                if (!seven_zip) return 0;
                archive = work + QStringLiteral("/a.7z");
                made = write_libarchive(archive, members, 3);
                zuvo::platform::set_program_runner(&spawn_runner);
                break;
        }
    }
    if (!made || !QFileInfo::exists(archive)) return 0;

    Picture before, after;
    const std::string home8 = QFile::encodeName(fuzz::home()).toStdString(), dest8 = QFile::encodeName(dest).toStdString();
    picture(home8, dest8, home8 + "/tmp", before);
    const QString answer = quorvane::file_extract(archive, dest);
    zuvo::platform::set_program_runner(nullptr);
    picture(home8, dest8, home8 + "/tmp", after);

    if (answer.contains(QLatin1String("Read-only file system")))
        fuzz::violation("the extraction tried to write outside HOME", answer);
    if (before != after) {
        std::string diff;
        for (const auto& [p, d] : after)
            if (!before.count(p) || before[p] != d) diff += "changed or new: " + p + "\n";
        for (const auto& [p, d] : before)
            if (!after.count(p)) diff += "gone: " + p + "\n";
        fuzz::violation("the extraction changed something outside the destination", QString::fromStdString(diff) + answer);
    }
    const std::string root = QFile::encodeName(QFileInfo(dest).canonicalFilePath()).toStdString();
    std::map<std::pair<dev_t, ino_t>, nlink_t> names_inside;
    std::map<std::pair<dev_t, ino_t>, std::string> linked;
    walk(dest8, [&](const std::string& p, const struct stat& st) {
        if (p.rfind(dest8 + "/.zuvo-extract-", 0) == 0 && p.size() == dest8.size() + 21 && S_ISDIR(st.st_mode))
            fuzz::violation("the extraction left its private folder behind", QString::fromStdString(p));
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
            fuzz::violation("the extraction made a device, pipe or socket", QString::fromStdString(p));
        if (S_ISLNK(st.st_mode) && !old_links.count(p) && !within(root, resolve(p)))
            fuzz::violation("the extraction left a link that leads outside the destination",
                            QString::fromStdString(p + " -> " + resolve(p)));
        if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
            ++names_inside[{st.st_dev, st.st_ino}];
            linked[{st.st_dev, st.st_ino}] = p;
        }
        return true;
    });
    for (const auto& [inode, count] : names_inside) {
        struct stat st;
        if (::lstat(linked[inode].c_str(), &st) == 0 && st.st_nlink > count)
            fuzz::violation("a file in the destination is a hard link of one outside it", QString::fromStdString(linked[inode]));
    }
    return 0;
}
