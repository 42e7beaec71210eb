// The wakerun tests' program. Started by spawn_background() with WAKERUN_SPAWN_MARK set, it only
// leaves its arguments in that file, proving the detached start ran it.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const QString mark = qEnvironmentVariable("WAKERUN_SPAWN_MARK");
    if (!mark.isEmpty()) {
        QFile f(mark + ".part");
        if (f.open(QIODevice::WriteOnly)) {
            for (int i = 1; i < argc; ++i) f.write(QByteArray(argv[i]) + '\n');
            f.close();
            f.rename(mark);
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
