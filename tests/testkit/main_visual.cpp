#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <gtest/gtest.h>

#include "zuvo/gl_rendering.h"
#include "zuvo_test/both_ways.h"
#include "zuvo_test/program_data.h"

namespace {

// The same tests again in a child with nothing kept (see zuvo_test/both_ways.h); its status, or
// `status` when there is nothing more to run.
int run_plainly_too(const QStringList& args, int status) {
    if (!zuvo::test::paints_both_ways() || qEnvironmentVariableIsSet("ZUVO_NO_KEPT")) return status;
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--gtest_list_tests"))) return status;
    std::printf("[ plainly ] the same tests with ZUVO_NO_KEPT=1\n");
    std::fflush(stdout);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUVO_NO_KEPT"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) return 1;
    return status != 0 ? status : child.exitCode();
}

}  // namespace

// Visual tests paint on the X display when there is one (CTest asks for offscreen by default),
// with raster windows where the program would have them.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (zuvo::platform::choose_gl_rendering(zuvo::platform::gl_facts_here()).raster_widgets)
        zuvo::platform::use_raster_windows();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);  // before the test flags go
    zuvo::test::use_temporary_program_data();
    ::testing::InitGoogleTest(&argc, argv);
    // The frames painted with kept pictures, for the run with none (zuvo_test/frames.h).
    std::unique_ptr<QTemporaryDir> frames;
    if (zuvo::test::paints_both_ways() && !qEnvironmentVariableIsSet("ZUVO_NO_KEPT")) {
        frames = std::make_unique<QTemporaryDir>();
        if (frames->isValid()) qputenv("ZUVO_TEST_KEPT_FRAMES", QFile::encodeName(frames->path()));
    }
    return run_plainly_too(args, RUN_ALL_TESTS());
}
