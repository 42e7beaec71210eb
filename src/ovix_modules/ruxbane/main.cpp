// The ruxbane program: `ruxbane --scheduled` runs the daily game update; without the flag it
// does nothing.
#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "ruxbane.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    try {
        return ruxbane::run_program(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ruxbane: %s\n", e.what());
        return 1;
    }
}
