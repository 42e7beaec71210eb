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

#include "spread.h"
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
    return it == f.end() ? QStringLiteral("-") : text_with_spread(it->second, decimals);
}

// The line under a figure whose runs lie more than 1.5x apart (spread.h).
inline void print_if_noisy(const FigureSeries& f, const QByteArray& key, const char* indent = "    ") {
    const auto it = f.find(key);
    if (it != f.end()) print_if_noisy(it->second, indent);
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
        for (const IdleColumn& c : cols) {
            std::printf("  %-26s: %s\n", c.title, qPrintable(series_text(*c.figures, t.key, 2)));
            print_if_noisy(*c.figures, t.key);
        }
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

// The out-of-sight periods (rest.h): per phase the CPU of the process (with its child processes),
// the X server's share and all of them, the GUI thread's wake-ups and timer events a second, and
// the timers that still ran, by owner. The hidden phase's ratio compares the second column with
// the first (the orb's rate) and with `drawn_orb` when given (the orb's looks).
inline void print_rest_report(const std::vector<IdleColumn>& cols, int rest_s, int drawn_orb = -1) {
    const struct {
        const char* key;
        const char* label;
    } phases[] = {
        {"covered", "window wholly covered by another window"},
        {"minimised", "window minimised (orb on minimise off)"},
        {"orb", "window hidden to the floating orb (minimised, orb on minimise on): the orb animates"},
    };
    std::printf("\nout of sight, after the quiet period (%d s each, %% of one core, min / median / max; target"
                " <= 0.20 for the process)\n", rest_s);
    for (const auto& ph : phases) {
        const QByteArray p = QByteArray("rest_") + ph.key + "_";
        std::printf("%s\n", ph.label);
        for (const IdleColumn& c : cols) {
            if (!c.figures->count(p + "main_pct")) continue;
            const double entered = median_of(*c.figures, p + "entered");
            std::printf("  %-24s: process %s, X %s, all %s; GUI wakes %.1f/s, timer events %.1f/s%s\n", c.title,
                        qPrintable(series_text(*c.figures, p + "main_pct", 2)),
                        qPrintable(series_text(*c.figures, p + "x_pct", 2)),
                        qPrintable(series_text(*c.figures, p + "total_pct", 2)), median_of(*c.figures, p + "gui_wakes"),
                        std::max(0.0, median_of(*c.figures, p + "timers")),
                        entered < 1 ? " (state not reached in every run)" : "");
            print_if_noisy(*c.figures, p + "total_pct", "      ");
            std::vector<IdleColumn> one{c};
            for (const QByteArray& owner : names_with(one, p + "timer:", p + "timer:")) {
                const double m = median_of(*c.figures, p + "timer:" + owner);
                if (m >= 0.05) std::printf("      timer %-44s %.2f/s\n", owner.constData(), m);
            }
            for (const QByteArray& name : names_with(one, p + "thread_cpu:", p + "thread_cpu:")) {
                const double cpu = median_of(*c.figures, p + "thread_cpu:" + name);
                const double wakes = median_of(*c.figures, p + "thread_wakes:" + name);
                if (cpu >= 0.01 || wakes >= 0.5)
                    std::printf("      thread %-43s cpu %.2f, wakes %.1f/s\n", name.constData(), cpu, wakes);
            }
        }
        const auto ratio = [&](const IdleColumn& a, const IdleColumn& b) {
            const double am = median_of(*a.figures, p + "total_pct"), bm = median_of(*b.figures, p + "total_pct");
            if (!(am > 0 && bm >= 0)) return;
            std::printf("  ratio of medians, all three: %.2fx", bm / am);
            const double dm = drawn_orb >= 0 && size_t(drawn_orb) < cols.size()
                                  ? median_of(*cols[size_t(drawn_orb)].figures, p + "total_pct")
                                  : -1;
            if (dm > 0) std::printf(", to the floating orb drawn %.2fx", bm / dm);
            std::printf("\n");
        };
        if (cols.size() >= 2 && QByteArray(ph.key) == "orb") ratio(cols[0], cols[1]);
    }
    std::fflush(stdout);
}

}  // namespace startup_bench
