// The quenlo program: answers its arguments as one utterance.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "quenlo.h"

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    const QStringList args = QCoreApplication::arguments().mid(1);
#else
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromUtf8(argv[i]);
#endif
    QString text = args.join(QLatin1Char(' '));
    if (text.isEmpty()) text = QStringLiteral("features list");
    std::unique_ptr<quenlo::Quick> quick;
    try {
        quick = std::make_unique<quenlo::Quick>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quenlo: %s\n", e.what());
        return 1;
    }
    const quenlo::Opt reply = quick->handle_quick(text);
    const QByteArray out = (reply && !reply->isEmpty() ? *reply : QStringLiteral("(no match)")).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (quick->timers_asleep()) {
        // A pomodoro started here ends with the program: nothing is left to announce it, and
        // its thread sleeps for the whole period, which the Quick's destructor would wait for.
        quick->shutdown();
        std::_Exit(0);
    }
    return 0;
}
