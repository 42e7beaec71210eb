#pragma once
// The parent's idle section of the start-up benchmark: idle CPU of the bare window, of ZUVO with
// a quiet session and of ZUVO with no session, then per-thread CPU and wake-ups and the GUI
// thread's timer events by owner (figures printed by idle.h in each child).
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "zuvo_bench/proc.h"

namespace startup_bench {

using FigureSeries = std::map<QByteArray, zuvo_bench::Series>;

struct IdleColumn {
    const char* title;
    const FigureSeries* figures;
};

inline double median_of(const FigureSeries& f, const QByteArray& key) {
    const auto it = f.find(key);
    return it == f.end() ? -1 : it->second.median();
}

inline QString series_text(const FigureSeries& f, const QByteArray& key, int decimals) {
    const auto it = f.find(key);
    return it == f.end() ? QStringLiteral("-") : it->second.text(decimals);
}

// Keys with this prefix in any column, the largest median first (by `order_prefix` + name).
inline std::vector<QByteArray> names_with(const std::vector<IdleColumn>& cols, const QByteArray& prefix,
                                          const QByteArray& order_prefix) {
    std::set<QByteArray> names;
    for (const IdleColumn& c : cols)
        for (const auto& kv : *c.figures)
            if (kv.first.startsWith(prefix)) names.insert(kv.first.mid(prefix.size()));
    auto weight = [&](const QByteArray& n) {
        double w = 0;
        for (const IdleColumn& c : cols) w = std::max(w, median_of(*c.figures, order_prefix + n));
        return w;
    };
    std::vector<QByteArray> out(names.begin(), names.end());
    std::stable_sort(out.begin(), out.end(), [&](const QByteArray& a, const QByteArray& b) { return weight(a) > weight(b); });
    return out;
}

inline void print_idle_report(const std::vector<IdleColumn>& cols, int idle_s) {
    std::printf("\nidle at rest on the home page (%d s, %% of one core, min / median / max)\n", idle_s);
    const struct {
        const char* key;
        const char* label;
    } totals[] = {
        {"idle_main_pct", "main process"},
        {"idle_children_pct", "child processes"},
        {"idle_x_pct", "X server's share"},
        {"idle_total_pct", "all three"},
    };
    for (const auto& t : totals) {
        std::printf("%s\n", t.label);
        for (const IdleColumn& c : cols)
            std::printf("  %-26s: %s\n", c.title, qPrintable(series_text(*c.figures, t.key, 2)));
    }

    // Threads that cost at least 0.01 % or wake at least once in two seconds somewhere.
    std::printf("\nper thread at rest: CPU (%% of one core, min / median / max), wake-ups a second (median), threads\n");
    for (const QByteArray& name : names_with(cols, "thread_cpu:", "thread_wakes:")) {
        bool shown = false;
        for (const IdleColumn& c : cols)
            if (median_of(*c.figures, "thread_cpu:" + name) >= 0.01 || median_of(*c.figures, "thread_wakes:" + name) >= 0.5)
                shown = true;
        if (!shown) continue;
        std::printf("%s\n", name.constData());
        for (const IdleColumn& c : cols) {
            if (!c.figures->count("thread_cpu:" + name)) continue;
            std::printf("  %-26s: cpu %s, wakes %.1f/s, x%.0f\n", c.title,
                        qPrintable(series_text(*c.figures, "thread_cpu:" + name, 2)),
                        median_of(*c.figures, "thread_wakes:" + name), median_of(*c.figures, "thread_count:" + name));
        }
    }

    std::printf("\nGUI thread timer events a second at rest, by owner (median; 0.3/s and more)\n");
    for (const QByteArray& owner : names_with(cols, "timer:", "timer:")) {
        QString line;
        bool shown = false;
        for (const IdleColumn& c : cols) {
            const double m = median_of(*c.figures, "timer:" + owner);
            if (m >= 0.3) shown = true;
            line += QStringLiteral("  %1 %2").arg(QString::fromLatin1(c.title)).arg(m < 0 ? 0.0 : m, 0, 'f', 1);
        }
        if (shown) std::printf("  %-52s%s\n", owner.constData(), qPrintable(line));
    }
    std::fflush(stdout);
}

}  // namespace startup_bench
