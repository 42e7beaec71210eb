#include "fuzz_common.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "zuvo/credentials.h"
#include "zuvo_test/fake_credentials.h"

namespace fuzz {

namespace {
QTemporaryDir* dir = nullptr;
bool is_confined = false;
std::atomic<int> opened{0};

// Takes every URL the desktop services would open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void open(const QUrl&) { ++opened; }
};

bool write_text(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// Mount points of this namespace, from /proc/self/mountinfo (octal escapes undone).
std::vector<std::string> mount_points() {
    std::vector<std::string> out;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point;
        if (!(fields >> id >> parent >> devno >> root >> point)) continue;
        std::string plain;
        for (size_t i = 0; i < point.size(); ++i) {
            if (point[i] == '\\' && i + 3 < point.size()) {
                plain += char(std::stoi(point.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                plain += point[i];
            }
        }
        out.push_back(plain);
    }
    return out;
}

unsigned long kept_flags(const std::string& point) {
    struct statvfs st;
    if (::statvfs(point.c_str(), &st) != 0) return 0;
    unsigned long f = 0;
    if (st.f_flag & ST_NOSUID) f |= MS_NOSUID;
    if (st.f_flag & ST_NODEV) f |= MS_NODEV;
    if (st.f_flag & ST_NOEXEC) f |= MS_NOEXEC;
    if (st.f_flag & ST_NOATIME) f |= MS_NOATIME;
    if (st.f_flag & ST_NODIRATIME) f |= MS_NODIRATIME;
    if (st.f_flag & ST_RELATIME) f |= MS_RELATIME;
    return f;
}

// True when a file can still be made in the folder (it is removed again).
bool writable(const std::string& folder) {
    const std::string probe = folder + "/.zuvo-fuzz-probe-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}
}  // namespace

void init() {
    if (dir) return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // In memory where there is such a place: the stores sync every write to disk.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    dir = new QTemporaryDir(base + QStringLiteral("/zuvo-fuzz-XXXXXX"));
    qputenv("HOME", dir->path().toUtf8());
    qunsetenv("XDG_DATA_HOME");  // the user's data folder of the program lies in HOME too
    qunsetenv("GEMINI_API_KEY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QCoreApplication(argc, argv);
    zuvo::platform::set_credentials(new zuvo::platform::FakeCredentialStore());
    std::atexit([] { delete dir; });
}

QString home() { return dir->path(); }

void put_file(const QString& path, const uint8_t* data, size_t size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes(data, size));
}

void remove_dir(const QString& relative) {
    QDir d(home() + QLatin1Char('/') + relative);
    if (d.exists()) d.removeRecursively();
}

void drain_events() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool confine(int argc, char** argv, bool no_network) {
    init();
    if (is_confined) return true;
    const int ns = CLONE_NEWNS | (no_network ? CLONE_NEWNET : 0);
    if (::unshare(ns) != 0) {
        // Without the right to do it directly: a user namespace of our own, mapped to us.
        const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
        if (::unshare(ns | CLONE_NEWUSER) != 0) return false;
        write_text("/proc/self/setgroups", "deny");
        if (!write_text("/proc/self/uid_map", uid + " " + uid + " 1") || !write_text("/proc/self/gid_map", gid + " " + gid + " 1"))
            return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;

    const std::string h = QFile::encodeName(home()).toStdString();
    if (::mount("tmpfs", h.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1g,mode=0700") != 0) return false;
    const std::string tmp = h + "/tmp";
    ::mkdir(tmp.c_str(), 0700);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    std::set<std::string> keep{h};
    // The fuzzer's own output: its working corpus and the artifact folder.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const std::string prefix = "-artifact_prefix=";
        if (a.rfind(prefix, 0) == 0) a = QFileInfo(QString::fromLocal8Bit(a.substr(prefix.size()).c_str())).absolutePath().toStdString();
        else if (!a.empty() && a[0] == '-') continue;
        QFileInfo info(QString::fromLocal8Bit(a.c_str()));
        if (!info.isDir() || !info.isWritable()) continue;
        const std::string p = QFile::encodeName(info.canonicalFilePath()).toStdString();
        if (p.find("/build-fuzz/") == std::string::npos) continue;  // the seed corpus stays read-only
        if (::mount(p.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) == 0) keep.insert(p);
    }
    for (const std::string& point : mount_points()) {
        if (keep.count(point)) continue;
        ::mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept_flags(point), nullptr);
    }
    for (const char* probe : {"/", "/tmp", "/var/tmp", "/dev/shm", "/root", "/work"}) {
        if (QFileInfo(QString::fromLatin1(probe)).isDir() && writable(probe)) {
            std::fprintf(stderr, "[fuzz] %s is still writable: not confined\n", probe);
            std::abort();
        }
    }
    if (!writable(h)) return false;
    is_confined = true;
    return true;
}

bool confined() { return is_confined; }

void capture_url_opening() {
    static UrlSink* sink = nullptr;
    if (sink) return;
    sink = new UrlSink;
    for (const char* scheme : {"file", "http", "https", "ftp", "mailto", "tel", "sms", "whatsapp", "spotify", "steam",
                               "ms-settings", "ms-windows-store", "zoommtg", "slack", "discord", "msteams", "skype"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), sink, "open");
}

int urls_opened() { return opened.load(); }

namespace {
bool is_replaying = false;
}

void set_replaying() { is_replaying = true; }
bool replaying() { return is_replaying; }

void cannot_run(const char* why) {
    std::fprintf(stderr, "[fuzz] %s\n", why);
    std::exit(is_replaying ? 77 : 1);
}

void violation(const char* what, const QString& detail) {
    std::fprintf(stderr, "\n[fuzz] RULE BROKEN: %s\n%s\n", what, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz

#include "fuzz_common.moc"
