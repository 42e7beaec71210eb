// The trigmore program on a private X server: slimrail's bar or the fallback, the sign-in window
// on screen, and closing it without signing in ends the program with status 0.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "zuvo/window_system.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"

namespace {

using zuvo::test::wait_until;

TEST(TrigmoreProgram, PicksTheBarAndClosingTheSignInUnsignedExitsZero) {
    ZUVO_PRIVATE_X(x);
    zuvo::platform::X11WindowSystem windows(x.display());
    QTemporaryDir no_modules;
    struct Case {
        QString modules_dir, line;
    } cases[] = {
        {QString(), QStringLiteral("[KESMAR] Enhanced MiniBar loaded ✓")},
        {no_modules.path(), QStringLiteral("[KESMAR] minibar_KESMAR load failed: No module named 'slimrail' in ") +
                                no_modules.path() + QStringLiteral(" — fallback MiniBar")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY", "GEMINI_API_KEY", "ZUVO_MODULES_DIR"})
            env.remove(v);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("DISPLAY", x.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        if (!c.modules_dir.isEmpty()) env.insert("ZUVO_MODULES_DIR", c.modules_dir);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        QString out;
        QObject::connect(&p, &QProcess::readyRead, [&] { out += QString::fromUtf8(p.readAll()); });
        p.start(QStringLiteral(TRIGMORE_BIN), QStringList());
        ASSERT_TRUE(p.waitForStarted(10000));

        // The sign-in window comes up; nothing else of the program is there yet.
        zuvo::platform::WindowId id = 0;
        ASSERT_TRUE(wait_until([&] {
            for (const auto& w : windows.list())
                if (w.pid == p.processId() && w.visible) id = w.id;
            return id != 0;
        }, 20000)) << out.toStdString();
        EXPECT_TRUE(out.split('\n').contains(c.line)) << out.toStdString();
        EXPECT_FALSE(out.contains("[KESMAR] Ready")) << out.toStdString();

        ASSERT_TRUE(windows.close(id).ok);
        ASSERT_TRUE(wait_until([&] { return p.state() == QProcess::NotRunning; }, 15000)) << out.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[KESMAR] Sign-in window closed — exiting")) << out.toStdString();
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(3000);
        }
    }
}

}  // namespace
