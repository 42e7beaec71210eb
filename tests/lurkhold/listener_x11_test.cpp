// The listener on a private X server: a real key press through xdotool.
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "lurkhold/listener.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"

// Xlib last: its macros clash with the test framework.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Presses counted on this thread.
struct Toggles {
    QObject ctx;
    int n = 0;
    explicit Toggles(lurkhold::HotkeyListener& l) { QObject::connect(&l, &lurkhold::HotkeyListener::sig_toggle, &ctx, [this] { ++n; }); }
    int count() const { return n; }
};

using lurkhold::HotkeyListener;

void xdotool(const QString& display, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    ASSERT_TRUE(p.waitForFinished(10000)) << "xdotool (package xdotool) is needed";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(ListenerX11, OnePressIsOneToggle) {
    ZUVO_PRIVATE_X(x);
    qputenv("DISPLAY", x.display().toLocal8Bit());
    HotkeyListener l({10});
    Toggles spy(l);
    l.start();
    // The listener grabs the combination on its own thread: a press before that goes elsewhere,
    // so press until one is seen.
    for (int i = 0; i < 20 && spy.count() == 0; ++i) {
        xdotool(x.display(), {"key", "super+shift+a"});
        zuvo::test::wait_until([&] { return spy.count() >= 1; }, 500);
    }
    ASSERT_GE(spy.count(), 1);
    zuvo::test::wait_until([] { return false; }, 200);
    const int seen = spy.count();
    xdotool(x.display(), {"key", "super+shift+a"});
    EXPECT_TRUE(zuvo::test::wait_until([&] { return spy.count() > seen; }, 3000));
    zuvo::test::wait_until([] { return false; }, 200);
    EXPECT_EQ(spy.count(), seen + 1);
    xdotool(x.display(), {"key", "super+a"});  // not the combination
    zuvo::test::wait_until([] { return false; }, 200);
    EXPECT_EQ(spy.count(), seen + 1);
    l.stop();
    zuvo::test::wait_until([] { return false; }, 100);
}

TEST(ListenerX11, ACombinationHeldByAnotherClientNeverToggles) {
    ZUVO_PRIVATE_X(x);
    qputenv("DISPLAY", x.display().toLocal8Bit());
    Display* other = XOpenDisplay(x.display().toLocal8Bit().constData());
    ASSERT_TRUE(other);
    const KeyCode a = XKeysymToKeycode(other, XK_a);
    XGrabKey(other, a, Mod4Mask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    HotkeyListener l({10});
    Toggles spy(l);
    l.start();
    zuvo::test::wait_until([] { return false; }, 300);
    xdotool(x.display(), {"key", "super+shift+a"});
    zuvo::test::wait_until([] { return false; }, 300);
    EXPECT_EQ(spy.count(), 0);
    l.stop();
    zuvo::test::wait_until([] { return false; }, 100);
    XCloseDisplay(other);
}

}  // namespace
