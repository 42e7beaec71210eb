// A process holding the single-instance guard: prints "acquired" or "refused", then, while it
// holds the guard, one "show" per request, until standard input closes or time runs out.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "wakerun/wakerun.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int ms = argc > 1 ? atoi(argv[1]) : 5000;
    auto guard = wakerun::make_single_instance();
    const bool ok = guard->acquire();
    std::printf("%s\n", ok ? "acquired" : "refused");
    std::fflush(stdout);
    if (!ok) return 0;
    QObject::connect(guard.get(), &wakerun::LocalSingleInstance::sig_show, [] {
        std::printf("show\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    return app.exec();
}
