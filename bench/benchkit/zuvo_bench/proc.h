#pragma once
// Benchmark helpers: CPU time and memory of a process and of its descendants (from /proc), a
// private Xvfb whose own CPU time can be read, and min / median / max of repeated figures.
// Header-only and Qt Core only, so a bare baseline program can use it without linking any
// library of the project.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <ctime>
#include <map>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace zuvo_bench {

inline qint64 mono_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
inline double mono_s() { return double(mono_ns()) / 1e9; }

struct ProcStat {
    bool ok = false;
    qint64 ppid = 0;
    double cpu_s = 0;  // user + system
    long rss_kb = 0;
};

// One read of /proc/<pid>/stat.
inline ProcStat proc_stat(qint64 pid) {
    ProcStat out;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray s = f.readAll();
    const int close = s.lastIndexOf(')');
    if (close < 0) return out;
    // Fields from the state (field 3) on: ppid is field 4, utime 14, stime 15, rss 24.
    const QList<QByteArray> rest = s.mid(close + 2).split(' ');
    if (rest.size() < 22) return out;
    static const double tick = double(sysconf(_SC_CLK_TCK));
    static const long page_kb = sysconf(_SC_PAGESIZE) / 1024;
    out.ok = true;
    out.ppid = rest[1].toLongLong();
    out.cpu_s = (rest[11].toDouble() + rest[12].toDouble()) / tick;
    out.rss_kb = rest[21].toLong() * page_kb;
    return out;
}

// The children of each thread of `pid`, from the lists the kernel keeps (false where it keeps
// none): a few small files instead of the stat of every process on the machine.
inline bool kernel_children(qint64 pid, std::vector<qint64>* out) {
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    if (!QFile::exists(task + QStringLiteral("/%1/children").arg(pid))) return false;
    for (const QString& t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(task + '/' + t + QStringLiteral("/children"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& word : f.readAll().simplified().split(' ')) {
            bool number = false;
            const qint64 c = word.toLongLong(&number);
            if (number) out->push_back(c);
        }
    }
    return true;
}

// Every living descendant of `pid` (children, their children, ...).
inline std::vector<qint64> descendants(qint64 pid) {
    std::vector<qint64> out, todo{pid};
    bool listed = true;
    while (listed && !todo.empty()) {
        const qint64 p = todo.back();
        todo.pop_back();
        std::vector<qint64> kids;
        listed = kernel_children(p, &kids) || !proc_stat(p).ok;  // one that ended has none
        for (qint64 c : kids) {
            out.push_back(c);
            todo.push_back(c);
        }
    }
    if (listed) return out;
    // Without the kernel's lists: every process's parent.
    out.clear();
    std::multimap<qint64, qint64> kids;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 p = name.toLongLong(&number);
        if (!number) continue;
        const ProcStat st = proc_stat(p);
        if (st.ok) kids.emplace(st.ppid, p);
    }
    todo = {pid};
    while (!todo.empty()) {
        const qint64 p = todo.back();
        todo.pop_back();
        const auto range = kids.equal_range(p);
        for (auto it = range.first; it != range.second; ++it) {
            out.push_back(it->second);
            todo.push_back(it->second);
        }
    }
    return out;
}

// A "VmHWM:"-style line of /proc/<pid>/status, in kB.
inline long status_kb(qint64 pid, const char* key) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// CPU seconds of a process: getrusage for this one (microseconds), the clock ticks of
// /proc/<pid>/stat for others (both count the threads that have ended).
inline double proc_cpu(qint64 pid) {
    if (pid == qint64(getpid())) {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return proc_stat(pid).cpu_s;
}

// CPU seconds of a process and of its descendants, so that a later reading gives what each
// spent in between (descendants that started in between count from zero).
struct CpuMark {
    double self = 0;
    std::map<qint64, double> children;
    double other = 0;  // a process watched beside them (the X server), -1 when none
    double at = 0;
};

// A mark that opens a period takes the process's own time last and one that closes it takes it
// first, so the reading of the others is left out of what the process is found to spend.
inline CpuMark cpu_mark(qint64 pid, qint64 other_pid, bool opening = false) {
    CpuMark m;
    if (!opening) {
        m.at = mono_s();
        m.self = proc_cpu(pid);
    }
    for (qint64 c : descendants(pid)) m.children[c] = proc_cpu(c);
    m.other = other_pid > 0 ? proc_cpu(other_pid) : -1;
    if (opening) {
        m.self = proc_cpu(pid);
        m.at = mono_s();
    }
    return m;
}

// Per cent of one core between two marks: the process, its descendants, the other process.
struct CpuShare {
    double self = 0, children = 0, other = -1;
};

inline CpuShare cpu_share(const CpuMark& a, const CpuMark& b) {
    CpuShare s;
    const double wall = b.at - a.at;
    if (wall <= 0) return s;
    s.self = (b.self - a.self) / wall * 100.0;
    double kids = 0;
    for (const auto& [pid, cpu] : b.children) {
        const auto it = a.children.find(pid);
        kids += cpu - (it == a.children.end() ? 0.0 : it->second);
    }
    s.children = kids / wall * 100.0;
    if (a.other >= 0 && b.other >= 0) s.other = (b.other - a.other) / wall * 100.0;
    return s;
}

// Resident memory of a process with its descendants, in kB.
struct Rss {
    long self = 0, children = 0;
    long total() const { return self + children; }
};

inline Rss rss_of(qint64 pid) {
    Rss r;
    r.self = proc_stat(pid).rss_kb;
    for (qint64 c : descendants(pid)) r.children += proc_stat(c).rss_kb;
    return r;
}

// A private X server (Xvfb on a free display) for the life of this object.
class PrivateXvfb {
public:
    bool start(QString* why, const QString& screen = QStringLiteral("1920x1080x24")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            *why = QStringLiteral("Xvfb is not installed (package xvfb)");
            return false;
        }
        x_.start(xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (!x_.waitForStarted(10000)) {
            *why = QStringLiteral("Xvfb did not start");
            return false;
        }
        QByteArray number;
        while (!number.contains('\n') && x_.waitForReadyRead(30000)) number += x_.readAllStandardOutput();
        if (!number.contains('\n')) {
            *why = QStringLiteral("Xvfb gave no display");
            return false;
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return true;
    }
    ~PrivateXvfb() {
        if (x_.state() == QProcess::NotRunning) return;
        x_.terminate();
        if (!x_.waitForFinished(10000)) x_.kill();
        x_.waitForFinished(2000);
    }
    QString display() const { return display_; }
    qint64 pid() const { return x_.processId(); }

private:
    QProcess x_;
    QString display_;
};

// Repeated measurements of one figure.
struct Series {
    std::vector<double> values;
    void add(double v) {
        if (v >= 0) values.push_back(v);
    }
    bool empty() const { return values.empty(); }
    double min() const { return empty() ? -1 : *std::min_element(values.begin(), values.end()); }
    double max() const { return empty() ? -1 : *std::max_element(values.begin(), values.end()); }
    double median() const {
        if (empty()) return -1;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    // "min 1.0 / median 2.0 / max 3.0"
    QString text(int decimals = 1) const {
        if (empty()) return QStringLiteral("no figures");
        return QStringLiteral("min %1 / median %2 / max %3")
            .arg(min(), 0, 'f', decimals)
            .arg(median(), 0, 'f', decimals)
            .arg(max(), 0, 'f', decimals);
    }
};

}  // namespace zuvo_bench
