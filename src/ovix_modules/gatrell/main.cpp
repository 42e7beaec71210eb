// The sign-in module started by itself: the sign-in window alone.
#include <QApplication>

#include "gatrell/gatrell.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return gatrell::run_standalone(app);
}
