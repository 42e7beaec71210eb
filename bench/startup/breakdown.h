#pragma once
// The start-up breakdown of the ZUVO child and the studio stage after its quiet period.
//   child:  install_breakdown() prints one "bench-step:" line per start-up step as it ends
//           (offset from the process start, duration, change of resident memory, the thread's
//           CPU time and the process's page faults over the step);
//           open_studio_then() opens the studio page, follows the peak memory of the process
//           with its child processes for a while, prints it and goes on.
//   parent: Breakdown collects those lines over the runs and prints min / median / max per step.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "zuvo_bench/proc.h"

class QWidget;

namespace startup_bench {

void install_breakdown(qint64 t0_ns);
// Prints, once, the step from the end of "show" to the main window's first paint (flushed).
void first_paint_done();
void open_studio_then(QWidget* window, std::function<void()> done);

class Breakdown {
public:
    void add_run(const QByteArray& output);
    void print() const;

private:
    struct Step {
        int depth = 0;
        zuvo_bench::Series at_ms, took_ms, rss_mib, cpu_ms, faults;
    };
    std::vector<QString> order_;
    std::map<QString, Step> steps_;
};

}  // namespace startup_bench
