// The office tools' archive extraction over hostile archives. Rules beyond a crash:
// - nothing outside the destination folder changes: every file, folder and link elsewhere in
//   HOME is as it was (type, size, time, link target), and no write is even tried beyond HOME
//   (the process runs confined: everything else is read-only, so such a try fails "read-only");
// - nothing in the destination is a device, a pipe or a socket;
// - no link the extraction made resolves (through the real folders and links) outside it.
// The first byte picks the form: the bytes as a ZIP, tar, tar.gz, .7z or .rar file as they
// are, or a list of members (files, folders, links, hard links, devices, pipes, with names and
// targets built from a small alphabet of hostile parts) written as ZIP, tar, tar.gz, tar.bz2 or
// 7z. Bit 4 of it puts links pointing out of the destination there before the extraction.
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
    if (form == 3) {
        archive_write_set_format_7zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        if (form == 1) archive_write_add_filter_gzip(a);
        if (form == 2) archive_write_add_filter_bzip2(a);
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

// What a folder tree looks like without following links: path -> type, size, time, target.
using Picture = std::map<QString, std::string>;

void picture(const QString& root, const QString& skip1, const QString& skip2, Picture& out) {
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p == skip1 || p == skip2) continue;
        struct stat st;
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0) continue;
        std::string d = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_nlink);
        if (S_ISLNK(st.st_mode)) {
            char buf[PATH_MAX];
            const ssize_t k = ::readlink(QFile::encodeName(p).constData(), buf, sizeof buf);
            if (k > 0) d += ":" + std::string(buf, size_t(k));
        }
        out[p] = d;
        if (S_ISDIR(st.st_mode)) picture(p, skip1, skip2, out);
    }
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

int seven_zip = -1;  // whether 7-Zip is on this machine

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init();
    if (!fuzz::confine(*argc, *argv, true)) {
        std::fprintf(stderr, "[fuzz] archive_extract needs a mount namespace of its own (run as root or with user namespaces)\n");
        std::exit(1);
    }
    fuzz::capture_url_opening();
    seven_zip = quorvane::_find_7zip() ? 1 : 0;
    std::fprintf(stderr, "[fuzz] archive_extract: confined; 7-Zip %s\n", seven_zip ? "present" : "absent (7z and rar skipped)");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Reader r{data + 1, size - 1};
    const uint8_t mode = data[0];
    const QString work = fuzz::home() + QStringLiteral("/x");
    QDir(work).removeRecursively();
    const QString in = work + QStringLiteral("/in");
    const QString dest = in + QStringLiteral("/dest");
    const QString outside = work + QStringLiteral("/outside");
    QDir().mkpath(dest);
    QDir().mkpath(outside);
    fuzz::put_file(outside + QStringLiteral("/secret.txt"), reinterpret_cast<const uint8_t*>("secret"), 6);
    fuzz::put_file(in + QStringLiteral("/sibling.txt"), reinterpret_cast<const uint8_t*>("sibling"), 7);
    std::set<std::string> old_links;
    if (mode & 0x10) {
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dest + QStringLiteral("/l")).constData());
        ::symlink("../..", QFile::encodeName(dest + QStringLiteral("/d")).constData());
        old_links = {QFile::encodeName(dest + QStringLiteral("/l")).toStdString(), QFile::encodeName(dest + QStringLiteral("/d")).toStdString()};
    }

    QString archive;
    const int form = mode % 10;
    bool made = true;
    if (form <= 4) {
        static const char* const EXT[] = {".zip", ".tar", ".tar.gz", ".7z", ".rar"};
        if (form >= 3 && !seven_zip) return 0;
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
                break;
        }
    }
    if (!made || !QFileInfo::exists(archive)) return 0;

    Picture before, after;
    picture(fuzz::home(), dest, fuzz::home() + QStringLiteral("/tmp"), before);
    const QString answer = quorvane::file_extract(archive, dest);
    picture(fuzz::home(), dest, fuzz::home() + QStringLiteral("/tmp"), after);

    if (answer.contains(QLatin1String("Read-only file system")))
        fuzz::violation("the extraction tried to write outside HOME", answer);
    if (before != after) {
        QString diff;
        for (const auto& [p, d] : after)
            if (!before.count(p) || before[p] != d) diff += QStringLiteral("changed or new: ") + p + QLatin1Char('\n');
        for (const auto& [p, d] : before)
            if (!after.count(p)) diff += QStringLiteral("gone: ") + p + QLatin1Char('\n');
        fuzz::violation("the extraction changed something outside the destination", diff + answer);
    }
    const std::string root = QFile::encodeName(QFileInfo(dest).canonicalFilePath()).toStdString();
    QDirIterator it(dest, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string p = QFile::encodeName(it.next()).toStdString();
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) continue;
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
            fuzz::violation("the extraction made a device, pipe or socket", QString::fromStdString(p));
        if (S_ISLNK(st.st_mode) && !old_links.count(p) && !within(root, resolve(p)))
            fuzz::violation("the extraction left a link that leads outside the destination",
                            QString::fromStdString(p + " -> " + resolve(p)));
    }
    return 0;
}
