// fake_live_server: serves the live endpoint on 127.0.0.1 from a scenario file.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "zuvo/json.h"
#include "zuvo_test/fake_live.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto value = [&](const QString& name) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    if (args.contains(QStringLiteral("--help"))) {
        std::puts("usage: fake_live_server [--scenario FILE] [--plain] [--port N] [--cert PEM --key PEM] [--record FILE]");
        return 0;
    }
    try {
        zuvo::test::FakeLiveServer server(!args.contains(QStringLiteral("--plain")), value(QStringLiteral("--cert")),
                                          value(QStringLiteral("--key")), value(QStringLiteral("--port")).toInt());
        const QString scenario = value(QStringLiteral("--scenario"));
        QString error;
        if (!scenario.isEmpty() && !server.load_scenario(scenario, &error)) {
            std::fprintf(stderr, "scenario: %s\n", error.toUtf8().constData());
            return 2;
        }
        std::printf("fake_live listening on %s://%s\n", args.contains(QStringLiteral("--plain")) ? "ws" : "wss",
                    server.host().toUtf8().constData());
        std::fflush(stdout);
        const QString record = value(QStringLiteral("--record"));
        size_t seen = size_t(-1);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (record.isEmpty()) return;
            const size_t n = server.frames().size() + 1000u * size_t(server.connection_count());
            if (n == seen) return;
            seen = n;
            QFile f(record);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(QByteArray::fromStdString(zuvo::json_dumps_indented(server.record(), 2, true)));
        });
        timer.start(250);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake_live_server: %s\n", e.what());
        return 1;
    }
}
