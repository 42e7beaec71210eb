#pragma once
// Where the resident memory of a process lies, from /proc/<pid>/smaps, grouped by what is
// mapped: each file by its name, the main heap, malloc's thread arenas (their heaps start on a
// 64 MiB boundary), shared memory, thread stacks and the rest of the anonymous memory.
//   child:  print_memory_map() prints "bench: mem_rss_<group> KIB" and "bench: mem_dirty_<group>
//           KIB" (private dirty pages) lines;
//   parent: print_memory_report() prints the medians side by side, the largest first.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <map>

#include "idle_report.h"

namespace startup_bench {

struct MapUse {
    long rss_kb = 0, dirty_kb = 0;
};

inline std::map<QByteArray, MapUse> memory_map(qint64 pid) {
    std::map<QByteArray, MapUse> out;
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return out;
    QByteArray group;
    bool rw_anon = false;
    unsigned long long span = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const int colon = line.indexOf(':');
        const bool header = colon < 0 || line.indexOf(' ') < colon;
        if (header) {
            // "start-end perms offset dev inode [path]"
            const QList<QByteArray> f6 = line.simplified().split(' ');
            const QList<QByteArray> range = f6.value(0).split('-');
            const unsigned long long start = range.value(0).toULongLong(nullptr, 16);
            span = range.value(1).toULongLong(nullptr, 16) - start;
            const QByteArray path = f6.size() > 5 ? f6.mid(5).join(' ') : QByteArray();
            rw_anon = path.isEmpty() && f6.value(1).startsWith("rw");
            if (path == "[heap]") group = "[heap]";
            else if (path.startsWith("[stack")) group = "[stack]";
            else if (path.startsWith('[')) group = path;
            else if (path.startsWith("/SYSV") || path.startsWith("/dev/shm") || path.startsWith("/memfd:"))
                group = "[shared_memory]";
            else if (path.isEmpty())
                group = (start % (64ULL << 20)) == 0 ? "[malloc_arenas]" : "[anon]";
            else group = QFileInfo(QString::fromLocal8Bit(path)).fileName().toLocal8Bit().replace(' ', '_');
            continue;
        }
        const QByteArray key = line.left(colon);
        const long kb = line.mid(colon + 1).trimmed().split(' ').value(0).toLong();
        if (key == "Rss") {
            // A thread's stack: 8 MiB of anonymous memory (glibc's default) beside its guard page.
            if (rw_anon && group == "[anon]" && span == (8ULL << 20)) group = "[thread_stacks]";
            out[group].rss_kb += kb;
        } else if (key == "Private_Dirty") {
            out[group].dirty_kb += kb;
        }
    }
    return out;
}

inline void print_memory_map(qint64 pid) {
    for (const auto& [group, use] : memory_map(pid)) {
        std::printf("bench: mem_rss_%s %ld\n", group.constData(), use.rss_kb);
        std::printf("bench: mem_dirty_%s %ld\n", group.constData(), use.dirty_kb);
    }
    std::fflush(stdout);
}

// The groups of every column, the largest resident median of any column first; the rest summed.
inline void print_memory_report(const std::vector<IdleColumn>& cols, size_t top = 28) {
    const std::vector<QByteArray> names = names_with(cols, "mem_rss_", "mem_rss_");
    if (names.empty()) return;
    std::printf("\nresident memory of the main process at the end of the quiet period, by mapping "
                "(medians, MiB; dirty = private dirty pages)\n");
    std::printf("  %-40s", "mapping");
    for (const IdleColumn& c : cols) std::printf(" %22s", c.title);
    std::printf("\n  %-40s", "");
    for (size_t i = 0; i < cols.size(); ++i) std::printf(" %10s %11s", "RSS", "dirty");
    std::printf("\n");
    std::vector<double> rest_rss(cols.size()), rest_dirty(cols.size()), all_rss(cols.size()), all_dirty(cols.size());
    for (size_t n = 0; n < names.size(); ++n) {
        std::vector<double> rss, dirty;
        for (size_t i = 0; i < cols.size(); ++i) {
            rss.push_back(std::max(0.0, median_of(*cols[i].figures, "mem_rss_" + names[n])) / 1024.0);
            dirty.push_back(std::max(0.0, median_of(*cols[i].figures, "mem_dirty_" + names[n])) / 1024.0);
            all_rss[i] += rss.back();
            all_dirty[i] += dirty.back();
        }
        if (n < top) {
            std::printf("  %-40s", names[n].left(40).constData());
            for (size_t i = 0; i < cols.size(); ++i) std::printf(" %10.2f %11.2f", rss[i], dirty[i]);
            std::printf("\n");
        } else {
            for (size_t i = 0; i < cols.size(); ++i) {
                rest_rss[i] += rss[i];
                rest_dirty[i] += dirty[i];
            }
        }
    }
    if (names.size() > top) {
        std::printf("  %-40s", qPrintable(QStringLiteral("%1 others").arg(names.size() - top)));
        for (size_t i = 0; i < cols.size(); ++i) std::printf(" %10.2f %11.2f", rest_rss[i], rest_dirty[i]);
        std::printf("\n");
    }
    std::printf("  %-40s", "sum of the medians");
    for (size_t i = 0; i < cols.size(); ++i) std::printf(" %10.2f %11.2f", all_rss[i], all_dirty[i]);
    std::printf("\n");
}

}  // namespace startup_bench
