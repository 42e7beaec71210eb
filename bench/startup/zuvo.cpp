// The ZUVO program of the start-up benchmark: the ovix program's own direct start with the
// measuring filter on its main window, linking what the ovix program links and the benchmark's
// measuring code alone (none of the fake servers the benchmark runs), so its start loads the
// program's shared libraries and no others.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <memory>

#include "breakdown.h"
#include "measure.h"
#include "rest.h"
#include "startup/direct_start.h"
#include "tuneset/tuneset.h"
#include "window/window.h"
#include "zuvo/window_cover.h"

namespace {

// The window out of sight, as a user puts it: wholly covered by another window, minimised with
// the orb-on-minimise preference off, and minimised with it on (hidden, the floating orb shown).
std::vector<startup_bench::RestPhase> zuvo_rest_phases(QWidget* w) {
    auto cover = std::make_shared<QPointer<QWidget>>();
    const QString pref = QStringLiteral("orb_on_minimize");
    return {
        {"covered",
         [cover] {
             QScreen* s = QGuiApplication::primaryScreen();
             *cover = startup_bench::make_cover(s ? s->geometry() : QRect(0, 0, 1920, 1080));
             (*cover)->show();
             (*cover)->raise();
         },
         [w] { return zuvo::platform::window_covered(w->windowHandle()); },
         [cover] {
             if (*cover) (*cover)->close();
         }},
        {"minimised",
         [w, pref] {
             tuneset::set_(pref, false);
             w->showMinimized();
         },
         [w] { return w->isVisible() && w->isMinimized(); },
         [w, pref] {
             w->showNormal();
             tuneset::set_(pref, true);
         }},
        {"orb",
         [w, pref] {
             tuneset::set_(pref, true);
             w->showMinimized();
         },
         [w] { return w->isHidden(); },
         [w] { QMetaObject::invokeMethod(w, "_show_main", Qt::DirectConnection); }},
    };
}

// The ZUVO child: the program's own direct start, with the measuring filter on its window.
int zuvo_child(int argc, char** argv) {
    const startup_bench::ChildArgs args = startup_bench::child_args(argc, argv);
    startup_bench::print_main_entry(args);
    startup_bench::install_breakdown(args.t0_ns);
    ovix::set_window_factory([args] {
        QWidget* w = new ovix::OVIXWindow();
        auto* m = new startup_bench::StartMeasure(w, args);
        m->on_painted = &startup_bench::first_paint_done;
        m->after_figures = [w, args](std::function<void()> end) {
            auto studio = [w, end] { startup_bench::open_studio_then(w, end); };
            if (args.rest_s <= 0) return studio();
            auto* run = new startup_bench::RestRun(w, zuvo_rest_phases(w), args.rest_s, args.x_pid, studio);
            run->start();
        };
        return w;
    });
    return ovix::direct_start(argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return zuvo_child(argc, argv); }
