// The engine on a private X server: real presses through xdotool.
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "trigmore/hotkey_engine.h"
#include "zuvo/log.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"

// Xlib last: its macros clash with the test framework.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using trigmore::HotkeyEngine;

void xdotool(const QString& display, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    ASSERT_TRUE(p.waitForFinished(10000)) << "xdotool (package xdotool) is needed";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

struct Presses {
    QObject ctx;
    int full = 0, mini = 0;
    bool on_gui = true;
    explicit Presses(HotkeyEngine& e) {
        QThread* gui = QThread::currentThread();
        QObject::connect(&e, &HotkeyEngine::sig_full, &ctx, [this, gui] { ++full; on_gui = on_gui && QThread::currentThread() == gui; });
        QObject::connect(&e, &HotkeyEngine::sig_mini, &ctx, [this, gui] { ++mini; on_gui = on_gui && QThread::currentThread() == gui; });
    }
};

TEST(HotkeyEngineX11, OnePressOfEachHotkeyIsOneSignalOnTheGuiThread) {
    ZUVO_PRIVATE_X(x);
    qputenv("DISPLAY", x.display().toLocal8Bit());
    QStringList lines;
    std::mutex m;
    zuvo::set_log_sink([&](const QString& l) { std::lock_guard<std::mutex> g(m); lines << l; });
    HotkeyEngine e;
    Presses p(e);
    e.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { std::lock_guard<std::mutex> g(m); return lines.contains("[HK] Listening..."); }, 5000));
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(lines, QStringList({"[HK] Ctrl+Alt+A: OK", "[HK] Ctrl+Alt+B: OK", "[HK] Listening..."}));
    }
    xdotool(x.display(), {"key", "ctrl+alt+a"});
    xdotool(x.display(), {"key", "ctrl+alt+b"});
    EXPECT_TRUE(zuvo::test::wait_until([&] { return p.full == 1 && p.mini == 1; }, 3000));
    xdotool(x.display(), {"key", "ctrl+a"});  // not a hotkey
    zuvo::test::wait_until([] { return false; }, 200);
    EXPECT_EQ(p.full, 1);
    EXPECT_EQ(p.mini, 1);
    EXPECT_TRUE(p.on_gui);
    e.stop();
    zuvo::test::wait_until([&] { return !e.listening(); }, 2000);
    zuvo::set_log_sink({});
}

TEST(HotkeyEngineX11, ACombinationHeldByAnotherClientFailsAndTheOtherStillWorks) {
    ZUVO_PRIVATE_X(x);
    qputenv("DISPLAY", x.display().toLocal8Bit());
    Display* other = XOpenDisplay(x.display().toLocal8Bit().constData());
    ASSERT_TRUE(other);
    XGrabKey(other, XKeysymToKeycode(other, XK_a), ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    XSync(other, False);
    QStringList lines;
    std::mutex m;
    zuvo::set_log_sink([&](const QString& l) { std::lock_guard<std::mutex> g(m); lines << l; });
    HotkeyEngine e;
    Presses p(e);
    e.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { std::lock_guard<std::mutex> g(m); return lines.contains("[HK] Listening..."); }, 5000));
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(lines, QStringList({"[HK] Ctrl+Alt+A: FAIL err=1409", "[HK] Ctrl+Alt+B: OK", "[HK] Listening..."}));
    }
    xdotool(x.display(), {"key", "ctrl+alt+b"});
    EXPECT_TRUE(zuvo::test::wait_until([&] { return p.mini == 1; }, 3000));
    EXPECT_EQ(p.full, 0);
    e.stop();
    zuvo::test::wait_until([&] { return !e.listening(); }, 2000);
    zuvo::set_log_sink({});
    XCloseDisplay(other);
}

}  // namespace
