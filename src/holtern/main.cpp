// The holtern program: opens the app its command-line words name (Spotify without any) and
// prints the open result on one line.
#include <QGuiApplication>

#include "holtern.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList words = QCoreApplication::arguments();
    words.removeFirst();
    return holtern::run_program(words);
}
