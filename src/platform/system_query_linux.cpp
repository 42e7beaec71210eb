#include "zuvo/system_query.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace zuvo::platform {

namespace {

// The whole file, read with plain system calls: the sampler reads hundreds of small /proc files
// a second. No value when it cannot be opened.
std::optional<QByteArray> read_file(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fd);
    return out;
}

QByteArray read_all(const QString& path) { return read_file(path).value_or(QByteArray()); }

QByteArray read_or_throw(const QString& path) {
    std::optional<QByteArray> data = read_file(path);
    if (!data) throw SystemQueryError("cannot read " + path.toStdString());
    return *data;
}

QString read_trimmed(const QString& path) {
    return QString::fromUtf8(read_all(path)).trimmed();
}

std::optional<double> read_number(const QString& path) {
    bool ok = false;
    const double v = read_trimmed(path).toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

double clock_tick() {
    const long t = sysconf(_SC_CLK_TCK);
    return t > 0 ? double(t) : 100.0;
}

quint64 page_size() {
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? quint64(p) : 4096;
}

// "btime" of /proc/stat.
double read_btime(const QString& proc) {
    const QByteArray stat = read_or_throw(proc + QStringLiteral("/stat"));
    for (const QByteArray& line : stat.split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            const double v = line.mid(6).trimmed().toDouble(&ok);
            if (ok) return v;
        }
    }
    throw SystemQueryError("no boot time in stat");
}

constexpr unsigned long kKernelThreadFlag = 0x00200000;  // PF_KTHREAD

int pidfd_open_compat(qint64 pid) {
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

int pidfd_signal_compat(int fd, int sig) {
#ifdef SYS_pidfd_send_signal
    return int(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
#else
    (void)fd;
    (void)sig;
    errno = ENOSYS;
    return -1;
#endif
}

bool wait_fd_readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = poll(&p, 1, timeout_ms);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

LinuxSystemQuery::LinuxSystemQuery(QString proc_root, QString sys_root)
    : proc_(std::move(proc_root)), sys_(std::move(sys_root)) {
    try {
        last_cpu_ = read_cpu_times();
        have_cpu_ = true;
    } catch (const SystemQueryError&) {
        // `have_cpu_` stays false; the first reading starts the count
    }
}

LinuxSystemQuery::CpuTimes LinuxSystemQuery::read_cpu_times() {
    const QByteArray stat = read_or_throw(proc_ + QStringLiteral("/stat"));
    const int nl = stat.indexOf('\n');
    const QByteArray first = nl < 0 ? stat : stat.left(nl);
    const QList<QByteArray> parts = first.simplified().split(' ');
    if (parts.size() < 5 || parts[0] != "cpu") throw SystemQueryError("unexpected stat format");
    // user nice system idle iowait irq softirq steal [guest guest_nice: already in user/nice]
    double v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 1; i < parts.size() && i <= 8; ++i) v[i - 1] = parts[i].toDouble();
    CpuTimes t;
    for (double x : v) t.total += x;
    t.busy = t.total - v[3] - v[4];
    return t;
}

double LinuxSystemQuery::cpu_percent() {
    const CpuTimes now = read_cpu_times();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!have_cpu_) {
        last_cpu_ = now;
        have_cpu_ = true;
        return 0.0;
    }
    const double total = now.total - last_cpu_.total;
    const double busy = now.busy - last_cpu_.busy;
    last_cpu_ = now;
    if (total <= 0) return 0.0;
    return std::clamp(busy / total * 100.0, 0.0, 100.0);
}

MemoryStatus LinuxSystemQuery::memory() {
    const QByteArray info = read_or_throw(proc_ + QStringLiteral("/meminfo"));
    std::map<QByteArray, quint64> kb;
    for (const QByteArray& line : info.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0) continue;
        const QList<QByteArray> rest = line.mid(colon + 1).simplified().split(' ');
        if (!rest.isEmpty()) kb[line.left(colon)] = rest[0].toULongLong();
    }
    if (!kb.count("MemTotal") || kb["MemTotal"] == 0) throw SystemQueryError("no MemTotal");
    MemoryStatus m;
    m.total = kb["MemTotal"] * 1024;
    if (kb.count("MemAvailable")) {
        m.available = kb["MemAvailable"] * 1024;
    } else {
        m.available = (kb["MemFree"] + kb["Buffers"] + kb["Cached"] + kb["SReclaimable"]) * 1024;
    }
    m.available = std::min(m.available, m.total);
    m.used = m.total - m.available;
    m.percent = double(m.used) / double(m.total) * 100.0;
    return m;
}

DiskStatus LinuxSystemQuery::disk_usage(const QString& path) {
    struct statvfs st {};
    if (statvfs(QFile::encodeName(path).constData(), &st) != 0)
        throw SystemQueryError(std::string("statvfs failed: ") + std::strerror(errno));
    DiskStatus d;
    const quint64 unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    d.total = quint64(st.f_blocks) * unit;
    d.free = quint64(st.f_bavail) * unit;
    d.used = (quint64(st.f_blocks) - quint64(st.f_bfree)) * unit;
    const quint64 both = d.used + d.free;
    d.percent = both ? double(d.used) / double(both) * 100.0 : 0.0;
    return d;
}

std::optional<BatteryStatus> LinuxSystemQuery::battery() {
    const QDir dir(sys_ + QStringLiteral("/class/power_supply"));
    if (!dir.exists()) return std::nullopt;
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                                            QDir::Name);
    double now_sum = 0, full_sum = 0, cap_sum = 0, power_sum = 0;
    int batteries = 0, with_amounts = 0;
    bool any_online_file = false, any_online = false;
    QStringList statuses;
    for (const QString& name : names) {
        const QString base = dir.filePath(name) + QLatin1Char('/');
        const QString type = read_trimmed(base + QStringLiteral("type"));
        if (type == QLatin1String("Battery")) {
            if (read_trimmed(base + QStringLiteral("scope")) == QLatin1String("Device")) continue;
            if (read_trimmed(base + QStringLiteral("present")) == QLatin1String("0")) continue;
            std::optional<double> now = read_number(base + QStringLiteral("energy_now"));
            std::optional<double> full = read_number(base + QStringLiteral("energy_full"));
            std::optional<double> rate = read_number(base + QStringLiteral("power_now"));
            if (!now || !full) {
                now = read_number(base + QStringLiteral("charge_now"));
                full = read_number(base + QStringLiteral("charge_full"));
                rate = read_number(base + QStringLiteral("current_now"));
            }
            const std::optional<double> cap = read_number(base + QStringLiteral("capacity"));
            if (!cap && !(now && full && *full > 0)) continue;
            ++batteries;
            if (now && full && *full > 0) {
                ++with_amounts;
                now_sum += *now;
                full_sum += *full;
                if (rate) power_sum += std::abs(*rate);
            }
            cap_sum += cap ? *cap : (*now / *full * 100.0);
            statuses << read_trimmed(base + QStringLiteral("status"));
        } else if (!type.isEmpty()) {
            const std::optional<double> online = read_number(base + QStringLiteral("online"));
            if (online) {
                any_online_file = true;
                if (*online > 0) any_online = true;
            }
        }
    }
    if (batteries == 0) return std::nullopt;
    BatteryStatus b;
    b.percent = with_amounts == batteries && full_sum > 0 ? now_sum / full_sum * 100.0
                                                          : cap_sum / batteries;
    b.percent = std::clamp(b.percent, 0.0, 100.0);
    if (any_online_file) {
        b.plugged = any_online;
    } else if (statuses.contains(QStringLiteral("Discharging"))) {
        b.plugged = false;
    } else if (statuses.contains(QStringLiteral("Charging")) ||
               statuses.contains(QStringLiteral("Full")) ||
               statuses.contains(QStringLiteral("Not charging"))) {
        b.plugged = true;
    }
    if (b.plugged == false && with_amounts == batteries && power_sum > 0)
        b.seconds_left = now_sum / power_sum * 3600.0;
    return b;
}

double LinuxSystemQuery::boot_time() { return read_btime(proc_); }

std::vector<qint64> LinuxSystemQuery::pids() {
    const QByteArray root = QFile::encodeName(proc_);
    DIR* dir = ::opendir(root.constData());
    if (!dir) throw SystemQueryError("no process folder");
    std::vector<qint64> out;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (*n < '1' || *n > '9') continue;
        qint64 pid = 0;
        bool digits = true;
        for (const char* c = n; *c && digits; ++c) {
            digits = *c >= '0' && *c <= '9';
            pid = pid * 10 + (*c - '0');
        }
        if (!digits) continue;
        if (e->d_type != DT_DIR) {
            struct stat st {};
            if (e->d_type != DT_UNKNOWN || ::stat((root + '/' + n).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        out.push_back(pid);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

NetCounters LinuxSystemQuery::net_counters() {
    const QByteArray dev = read_or_throw(proc_ + QStringLiteral("/net/dev"));
    NetCounters n;
    for (const QByteArray& line : dev.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0) continue;
        if (line.left(colon).trimmed() == "lo") continue;
        const QList<QByteArray> f = line.mid(colon + 1).simplified().split(' ');
        if (f.size() < 9) continue;
        n.bytes_recv += f[0].toULongLong();
        n.bytes_sent += f[8].toULongLong();
    }
    return n;
}

std::optional<ProcessInfo> LinuxSystemQuery::read_process(qint64 pid, double btime, double tick) {
    const QString base = proc_ + QLatin1Char('/') + QString::number(pid) + QLatin1Char('/');
    const QByteArray stat = read_all(base + QStringLiteral("stat"));
    const int open = stat.indexOf('(');
    const int close = stat.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    const QList<QByteArray> f = stat.mid(close + 1).simplified().split(' ');
    // f[0] is field 3 (state); field n sits at f[n - 3].
    if (f.size() < 22) return std::nullopt;
    if (f[0] == "Z" || f[0] == "X") return std::nullopt;  // ended, waiting to be reaped
    ProcessInfo p;
    p.pid = pid;
    p.name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    if (p.name.size() >= 15) {
        // The kernel keeps 15 characters; the program file tells the rest.
        const QByteArray cmd = read_all(base + QStringLiteral("cmdline"));
        const QString argv0 = QFileInfo(QString::fromUtf8(cmd.left(cmd.indexOf('\0')))).fileName();
        if (argv0.startsWith(p.name)) p.name = argv0;
    }
    p.kernel_thread = (f[6].toULongLong() & kKernelThreadFlag) != 0;
    p.cpu_seconds = (f[11].toDouble() + f[12].toDouble()) / tick;
    p.start_key = f[19].toULongLong();
    p.start_time = btime + double(p.start_key) / tick;
    p.rss = f[21].toULongLong() * page_size();
    return p;
}

std::vector<ProcessInfo> LinuxSystemQuery::processes() {
    const double btime = read_btime(proc_);
    const double tick = clock_tick();
    std::vector<ProcessInfo> out;
    for (qint64 pid : pids()) {
        if (auto p = read_process(pid, btime, tick)) out.push_back(std::move(*p));
    }
    return out;
}

std::optional<ProcessInfo> LinuxSystemQuery::process(qint64 pid) {
    if (pid < 1) return std::nullopt;
    return read_process(pid, read_btime(proc_), clock_tick());
}

CpuFacts LinuxSystemQuery::cpu_facts() {
    const QByteArray info = read_all(proc_ + QStringLiteral("/cpuinfo"));
    CpuFacts c;
    std::set<std::pair<QByteArray, QByteArray>> cores;
    QByteArray physical_id;
    for (const QByteArray& raw : info.split('\n')) {
        const int colon = raw.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = raw.left(colon).trimmed();
        const QByteArray value = raw.mid(colon + 1).trimmed();
        if (key == "processor") {
            ++c.logical;
            physical_id.clear();
        } else if (key == "physical id") {
            physical_id = value;
        } else if (key == "core id") {
            cores.insert({physical_id, value});
        } else if ((key == "model name" || key == "Model" || key == "Hardware") && c.model.isEmpty()) {
            c.model = QString::fromUtf8(value).simplified();
        } else if (key == "cpu MHz" && c.mhz == 0.0) {
            c.mhz = value.toDouble();
        }
    }
    if (c.logical == 0) {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        if (n < 1) throw SystemQueryError("cannot count processors");
        c.logical = int(n);
    }
    c.physical = cores.empty() ? c.logical : int(cores.size());
    if (c.mhz == 0.0) {
        if (auto khz = read_number(sys_ + QStringLiteral("/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq")))
            c.mhz = *khz / 1000.0;
    }
    return c;
}

EndOutcome LinuxSystemQuery::end_process(qint64 pid, quint64 start_key, int grace_ms) {
    if (pid < 1 || pid > INT_MAX) return {false, QStringLiteral("invalid")};
    auto still_same = [&]() -> std::optional<EndOutcome> {
        const std::optional<ProcessInfo> now = process(pid);
        if (!now) return EndOutcome{false, QStringLiteral("gone")};
        if (start_key != 0 && now->start_key != start_key)
            return EndOutcome{false, QStringLiteral("replaced")};
        return std::nullopt;
    };
    auto signal_error = [](int err) {
        if (err == ESRCH) return EndOutcome{false, QStringLiteral("gone")};
        if (err == EPERM) return EndOutcome{false, QStringLiteral("denied")};
        return EndOutcome{false, QString::fromLocal8Bit(std::strerror(err))};
    };

    const int fd = pidfd_open_compat(pid);
    if (fd >= 0) {
        // The descriptor pins the process: checking it after opening rules out a reused id.
        if (auto bad = still_same()) {
            close(fd);
            return *bad;
        }
        if (pidfd_signal_compat(fd, SIGTERM) != 0) {
            const int err = errno;
            close(fd);
            return signal_error(err);
        }
        bool ended = wait_fd_readable(fd, grace_ms);
        if (!ended) {
            if (pidfd_signal_compat(fd, SIGKILL) != 0 && errno != ESRCH) {
                const int err = errno;
                close(fd);
                return signal_error(err);
            }
            ended = wait_fd_readable(fd, 2000);
        }
        close(fd);
        return ended ? EndOutcome{true, QString()} : EndOutcome{false, QStringLiteral("still running")};
    }
    if (errno == ESRCH) return {false, QStringLiteral("gone")};

    // Kernels without process descriptors: check, signal, then watch the id.
    if (auto bad = still_same()) return *bad;
    if (::kill(pid_t(pid), SIGTERM) != 0) return signal_error(errno);
    auto wait_gone = [&](int ms) {
        for (int waited = 0;; waited += 20) {
            if (still_same()) return true;
            if (waited >= ms) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    if (wait_gone(grace_ms)) return {true, QString()};
    if (!still_same()) ::kill(pid_t(pid), SIGKILL);
    return wait_gone(2000) ? EndOutcome{true, QString()} : EndOutcome{false, QStringLiteral("still running")};
}

QString LinuxSystemQuery::process_exe(qint64 pid) {
    if (pid < 1) throw SystemQueryError("invalid process id");
    const QString exe = QFile::symLinkTarget(proc_ + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/exe"));
    if (exe.isEmpty()) throw SystemQueryError("cannot read the program of process " + std::to_string(pid));
    QString path = exe;
    if (path.endsWith(QStringLiteral(" (deleted)"))) path.chop(10);
    return path;
}

std::vector<QString> LinuxSystemQuery::open_files(qint64 pid) {
    if (pid < 1) throw SystemQueryError("invalid process id");
    const QString dir = proc_ + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/fd");
    QDir fd(dir);
    if (!fd.exists() || !fd.isReadable()) throw SystemQueryError("cannot read the open files of process " + std::to_string(pid));
    std::vector<std::pair<int, QString>> numbered;
    for (const QString& n : fd.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int num = n.toInt(&ok);
        if (!ok) continue;
        const QString target = QFile::symLinkTarget(dir + QLatin1Char('/') + n);
        if (!target.startsWith(QLatin1Char('/')) || target.endsWith(QStringLiteral(" (deleted)"))) continue;
        if (!QFileInfo(target).isFile()) continue;
        numbered.emplace_back(num, target);
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<QString> out;
    for (auto& p : numbered) out.push_back(std::move(p.second));
    return out;
}

}  // namespace zuvo::platform
