#pragma once
#include "zuvo_test/print.h"
// How often this process's threads of one name have been switched out (voluntary and forced
// context switches, from /proc/self/task), summed over those threads: a thread that sleeps
// without waking adds nothing. Linux only; -1 when no thread of that name lives.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace zuvo::test {

inline long thread_switches(const QByteArray& name) {
    long total = -1;
    const QString dir = QStringLiteral("/proc/self/task");
    for (const QString& t : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(dir + '/' + t + QStringLiteral("/comm")), status(dir + '/' + t + QStringLiteral("/status"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
        if (!status.open(QIODevice::ReadOnly)) continue;
        total = std::max(total, 0L);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return total;
}

}  // namespace zuvo::test
