// The stand-alone face check: prints the verdict, exits 0 (granted) or 1 (denied).
#include <QApplication>
#include <cstdio>

#include "vizmorn/face.h"
#include "vizmorn/gate.h"

int main(int argc, char** argv) {
    try {
        vizmorn::module();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Vizmorn] %s\n", e.what());
        return 1;
    }
    QApplication app(argc, argv);
    return vizmorn::run_standalone(app);
}
