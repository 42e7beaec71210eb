#pragma once
// The idle detail of one start-up child, over the same quiet period as the process totals:
//   - per thread (from /proc/self/task/*/stat, schedstat and status): CPU share and wake-ups a second
//     (voluntary + involuntary context switches); threads of one name are added up;
//   - timer events a second on the GUI thread, by the object that owns the timer (a QTimer's
//     parent, otherwise the receiver), caught by an application-wide event filter.
// Prints "bench: thread_cpu:NAME V", "bench: thread_wakes:NAME V", "bench: thread_count:NAME V"
// and "bench: timer:OWNER V". Qt Core only, so the bare baseline can use it too.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <map>
#include <unistd.h>

#include "zuvo_bench/proc.h"

namespace startup_bench {

struct ThreadSample {
    QByteArray name;
    double cpu_s = 0;
    long switches = 0;
};
using ThreadMark = std::map<qint64, ThreadSample>;

// A name without blanks for the "bench: KEY VALUE" lines: the GUI thread is "main", other
// threads that kept the program's name are "unnamed".
inline QByteArray thread_label(qint64 tid, QByteArray comm) {
    comm = comm.trimmed();
    if (tid == qint64(getpid())) return "main";
    static const QByteArray self = [] {
        QFile f(QStringLiteral("/proc/self/comm"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }();
    if (comm == self) return "unnamed";
    comm.replace(' ', '_');
    comm.replace(':', '_');
    return comm;
}

inline ThreadMark thread_mark() {
    ThreadMark m;
    static const double tick = double(sysconf(_SC_CLK_TCK));
    const QString dir = QStringLiteral("/proc/%1/task").arg(getpid());
    for (const QString& t : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(dir + '/' + t + QStringLiteral("/stat")), status(dir + '/' + t + QStringLiteral("/status"));
        if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = stat.readAll();
        const int open = s.indexOf('('), close = s.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = s.mid(close + 2).split(' ');
        if (rest.size() < 13) continue;
        ThreadSample ts;
        ts.name = thread_label(t.toLongLong(), s.mid(open + 1, close - open - 1));
        ts.cpu_s = (rest[11].toDouble() + rest[12].toDouble()) / tick;
        // Nanoseconds on the CPU where the kernel keeps them (clock ticks are 10 ms coarse).
        QFile sched(dir + '/' + t + QStringLiteral("/schedstat"));
        if (sched.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const double ns = sched.readAll().split(' ').value(0).toDouble(&ok);
            if (ok) ts.cpu_s = ns / 1e9;
        }
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                ts.switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        m[t.toLongLong()] = ts;
    }
    return m;
}

// Per name: CPU % of one core and wake-ups a second between two marks (threads that started in
// between count from zero), and how many threads of that name lived at the end.
inline void print_thread_figures(const ThreadMark& a, const ThreadMark& b, double wall, const QByteArray& prefix = {}) {
    if (wall <= 0) return;
    struct Sum {
        double cpu = 0, wakes = 0;
        int count = 0;
    };
    std::map<QByteArray, Sum> by_name;
    for (const auto& [tid, end] : b) {
        const auto it = a.find(tid);
        Sum& s = by_name[end.name];
        s.cpu += end.cpu_s - (it == a.end() ? 0.0 : it->second.cpu_s);
        s.wakes += double(end.switches - (it == a.end() ? 0 : it->second.switches));
        ++s.count;
    }
    const char* p = prefix.constData();
    for (const auto& [name, s] : by_name) {
        std::printf("bench: %sthread_cpu:%s %.3f\n", p, name.constData(), s.cpu / wall * 100.0);
        std::printf("bench: %sthread_wakes:%s %.3f\n", p, name.constData(), s.wakes / wall);
        std::printf("bench: %sthread_count:%s %d\n", p, name.constData(), s.count);
    }
    std::fflush(stdout);
}

// Counts the timer events of the GUI thread by owner while it is installed.
class TimerCount : public QObject {
public:
    void begin() {
        counts_.clear();
        at_ = zuvo_bench::mono_s();
        QCoreApplication::instance()->installEventFilter(this);
    }
    // "bench: PREFIXOWNER N" per owner, and "bench: TOTAL_KEY N" for all of them when given.
    void end_and_print(const QByteArray& prefix = "timer:", const QByteArray& total_key = {}) {
        QCoreApplication::instance()->removeEventFilter(this);
        const double wall = zuvo_bench::mono_s() - at_;
        if (wall <= 0) return;
        double all = 0;
        for (const auto& [owner, n] : counts_) {
            std::printf("bench: %s%s %.3f\n", prefix.constData(), owner.constData(), n / wall);
            all += n;
        }
        if (!total_key.isEmpty()) std::printf("bench: %s %.3f\n", total_key.constData(), all / wall);
        std::fflush(stdout);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Timer) ++counts_[owner(o)];
        return false;
    }

private:
    static QByteArray owner(QObject* o) {
        QObject* who = o;
        if (qobject_cast<QTimer*>(o) && o->parent()) who = o->parent();
        QByteArray label = who->metaObject()->className();
        if (!who->objectName().isEmpty()) label += '/' + who->objectName().toLatin1();
        if (who != o) label += "/QTimer";
        label.replace(' ', '_');
        return label;
    }
    std::map<QByteArray, double> counts_;
    double at_ = 0;
};

// Both kinds of detail over one quiet period.
class IdleDetail {
public:
    void begin() {
        at_ = zuvo_bench::mono_s();
        threads_ = thread_mark();
        timers_.begin();
    }
    void end_and_print() {
        timers_.end_and_print();
        const ThreadMark end = thread_mark();
        print_thread_figures(threads_, end, zuvo_bench::mono_s() - at_);
    }

private:
    double at_ = 0;
    ThreadMark threads_;
    TimerCount timers_;
};

}  // namespace startup_bench
