// The holtern program: opens the app its command-line words name (Spotify without any) and
// prints the open result on one line.
#include <QGuiApplication>

#include "holtern.h"

int main(int argc, char** argv) {
    // Opening needs no screen; without a display the program still runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList words = QCoreApplication::arguments();
    words.removeFirst();
    return holtern::run_program(words);
}
