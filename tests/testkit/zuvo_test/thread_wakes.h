#pragma once
#include "zuvo_test/print.h"
// This process's threads by name (/proc/self/task): their ids, how often they were switched out,
// and the time slice the scheduler gives them. Linux only.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>
#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "zuvo/thread_timing.h"

namespace zuvo::test {

// The ids of this process's threads of one name.
inline std::vector<long> threads_named(const QByteArray& name) {
    std::vector<long> out;
    const QString dir = QStringLiteral("/proc/self/task");
    for (const QString& t : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(dir + '/' + t + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) out.push_back(t.toLong());
    }
    return out;
}

// Whether this system keeps a time slice a thread asks for (Linux 6.12 and later, and no sandbox
// refusing the call): asked and read back on a thread of its own, without the platform layer.
inline bool system_keeps_thread_slices() {
#if defined(__linux__)
    struct Attr {
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
        uint32_t util_min, util_max;
    };
    bool kept = false;
    std::thread([&kept] {
        Attr a;
        std::memset(&a, 0, sizeof a);
        a.size = sizeof a;
        a.runtime = 700000;
        if (syscall(SYS_sched_setattr, 0, &a, 0u) != 0) return;
        std::memset(&a, 0, sizeof a);
        kept = syscall(SYS_sched_getattr, 0, &a, unsigned(sizeof a), 0u) == 0 && a.runtime == 700000;
    }).join();
    return kept;
#else
    return false;
#endif
}

// The time slice the scheduler gives the threads of one name, in ns: the one value they share,
// 0 when the system does not say, -1 when there is no such thread or they differ.
inline long long thread_slice_ns(const QByteArray& name) {
    long long slice = -1;
    for (long tid : threads_named(name)) {
        const long long s = (long long)zuvo::platform::time_slice_ns_of(tid);
        if (slice >= 0 && s != slice) return -1;
        slice = s;
    }
    return slice;
}

// How often the threads of one name have been switched out (voluntary and forced context
// switches), summed over those threads: a thread that sleeps without waking adds nothing; -1
// when no thread of that name lives.
inline long thread_switches(const QByteArray& name) {
    long total = -1;
    for (long tid : threads_named(name)) {
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (!status.open(QIODevice::ReadOnly)) continue;
        total = std::max(total, 0L);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return total;
}

}  // namespace zuvo::test
