#pragma once
// How much to trust a figure of the start-up benchmark: how far its runs lie apart (max / min),
// a line under it when that exceeds 1.5x, and the machine's load (/proc/loadavg) around each
// program's runs. A busy machine lengthens some runs and not others; a wide spread says so.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>

#include "zuvo_bench/proc.h"

namespace startup_bench {

constexpr double NOISY_SPREAD = 1.5;

// max / min over the runs; -1 when there is no run or the smallest is not above zero.
inline double spread(const zuvo_bench::Series& s) {
    if (s.empty() || s.min() <= 0) return -1;
    return s.max() / s.min();
}

// "min 1.0 / median 2.0 / max 3.0, spread 3.00x"
inline QString text_with_spread(const zuvo_bench::Series& s, int decimals) {
    QString t = s.text(decimals);
    const double sp = spread(s);
    if (sp > 0) t += QStringLiteral(", spread %1x").arg(sp, 0, 'f', 2);
    else if (!s.empty() && s.max() > 0) t += QStringLiteral(", spread - (min 0)");
    return t;
}

// The line under a figure whose runs lie more than 1.5x apart.
inline void print_if_noisy(const zuvo_bench::Series& s, const char* indent = "    ") {
    const double sp = spread(s);
    if (sp > NOISY_SPREAD)
        std::printf("%s! spread %.2fx exceeds %.1fx: the runs disagree (load?); compare ratios of one run or rerun\n",
                    indent, sp, NOISY_SPREAD);
}

// The first three fields of /proc/loadavg (1, 5 and 15 minutes); empty when it cannot be read.
inline QByteArray load_average() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> v = f.readAll().simplified().split(' ');
    return v.size() >= 3 ? v[0] + ' ' + v[1] + ' ' + v[2] : QByteArray();
}

inline double load_1min() { return load_average().split(' ').value(0).toDouble(); }

// The load at the start and at the end of one program's runs, and its 1-minute figure around
// each of them.
struct LoadTrace {
    QByteArray first, last;
    zuvo_bench::Series around;
    void before_run() {
        if (first.isEmpty()) first = load_average();
        around.add(load_1min());
    }
    void after_run() {
        last = load_average();
        around.add(load_1min());
    }
    void print(const char* title) const {
        std::printf("  %-28s: at the start of its runs %s, at the end %s; 1-minute load around its runs %s\n", title,
                    first.isEmpty() ? "-" : first.constData(), last.isEmpty() ? "-" : last.constData(),
                    qPrintable(around.text(2)));
    }
};

}  // namespace startup_bench
