#include <gtest/gtest.h>

#include <unistd.h>

#include "zuvo/clock.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_window_system.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"
#include "x11_state_probe.h"

using namespace zuvo::platform;
using zuvo::test::PrivateX;
using zuvo::test::TestXWindow;

namespace {

class StepClock : public zuvo::Clock {
public:
    double monotonic() const override { return now; }
    void sleep(double s) override { now += s; }
    double now = 100.0;
};

std::optional<WindowInfo> by_id(const std::vector<WindowInfo>& list, WindowId id) {
    for (const WindowInfo& w : list)
        if (w.id == id) return w;
    return std::nullopt;
}

int position(const std::vector<WindowInfo>& list, WindowId id) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return int(i);
    return -1;
}

TestXWindow::Options opts(const QString& title, const QRect& rect) {
    TestXWindow::Options o;
    o.title = title;
    o.rect = rect;
    return o;
}

bool wait_for(const std::function<bool()>& pred, int ms = 10000) { return zuvo::test::wait_until(pred, ms); }


}  // namespace

TEST(WindowsFake, ActsLikeAWindowManagerAndLogsVirtualTime) {
    StepClock clock;
    zuvo::set_clock(&clock);
    FakeWindowSystem fake;
    const WindowId a = fake.add(QStringLiteral("Notepad"), QRect(0, 0, 300, 200), QStringLiteral("Notepad"), 11);
    const WindowId b = fake.add(QStringLiteral("WhatsApp"));
    fake.active_id = b;
    ASSERT_EQ(fake.list().front().id, b);

    clock.sleep(0.5);
    EXPECT_TRUE(fake.activate(a).ok);
    EXPECT_EQ(fake.list().front().id, a);
    EXPECT_EQ(fake.active()->title, QStringLiteral("Notepad"));
    EXPECT_TRUE(fake.minimize(a).ok);
    EXPECT_TRUE(fake.window(a)->minimized);
    EXPECT_FALSE(fake.active().has_value());
    EXPECT_TRUE(fake.maximize(b).ok);
    EXPECT_EQ(fake.window(b)->rect, QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(fake.restore(b).ok);
    EXPECT_FALSE(fake.window(b)->maximized);
    EXPECT_TRUE(fake.move_resize(b, QRect(960, 0, 960, 1080)).ok);
    EXPECT_EQ(fake.window(b)->rect, QRect(960, 0, 960, 1080));
    EXPECT_TRUE(fake.close(b).ok);
    EXPECT_FALSE(fake.window(b).has_value());
    EXPECT_FALSE(fake.close(b).ok);  // gone

    fake.activate_refused = true;
    EXPECT_FALSE(fake.activate(a).ok);
    fake.activate_refused = false;
    fake.failing.insert(QStringLiteral("move_resize"));
    EXPECT_EQ(fake.move_resize(a, QRect()).error, QStringLiteral("scripted failure"));

    EXPECT_EQ(fake.ops(), QStringList({"activate", "minimize", "maximize", "restore", "move_resize", "close",
                                       "close", "activate", "move_resize"}));
    const auto calls = fake.calls();
    const auto first_activate = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.op == "activate"; });
    EXPECT_DOUBLE_EQ(first_activate->at, 100.5);
    EXPECT_EQ(first_activate->id, a);

    fake.is_available = false;
    EXPECT_TRUE(fake.list().empty());
    EXPECT_FALSE(fake.activate(a).ok);
    EXPECT_TRUE(fake.screen_size().isEmpty());

    set_window_system(&fake);
    EXPECT_EQ(&window_system(), &fake);
    set_window_system(nullptr);
    zuvo::set_clock(nullptr);
}

TEST(WindowsX11, NoDisplayIsUnavailable) {
    X11WindowSystem x(QStringLiteral(":65001"));
    EXPECT_FALSE(x.available());
    EXPECT_TRUE(x.list().empty());
    EXPECT_FALSE(x.active().has_value());
    const WindowOutcome o = x.activate(42);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("display"))) << o.error.toStdString();
    EXPECT_TRUE(x.screen_size().isEmpty());
}

class WindowsX11Test : public zuvo::test::HomeTest, public ::testing::WithParamInterface<bool> {};
class WindowsX11Plain : public zuvo::test::HomeTest {};

// The same road with a window manager (openbox, EWMH) and on a bare display.
TEST_P(WindowsX11Test, ListFocusMoveMinimiseClose) {
    const bool wm = GetParam();
    ZUVO_PRIVATE_X(x, PrivateX::Options{wm, 1280, 800});
    X11WindowSystem windows(x.display());
    ASSERT_TRUE(windows.available());
    EXPECT_EQ(windows.has_window_manager(), wm);
    EXPECT_EQ(windows.screen_size(), QSize(1280, 800));

    TestXWindow lower(x.display(), opts(QStringLiteral("Notizen – ✓ lower"), QRect(50, 60, 300, 200)));
    ASSERT_TRUE(lower.ok() && lower.wait_mapped());
    TestXWindow upper(x.display(), opts(QStringLiteral("WhatsApp"), QRect(400, 300, 320, 240)));
    ASSERT_TRUE(upper.ok() && upper.wait_mapped());

    // Both listed, the one mapped last on top.
    ASSERT_TRUE(wait_for([&] {
        const auto l = windows.list();
        return position(l, upper.id()) >= 0 && position(l, lower.id()) > position(l, upper.id());
    }));
    const auto info = *by_id(windows.list(), lower.id());
    EXPECT_EQ(info.title, QStringLiteral("Notizen – ✓ lower"));
    EXPECT_EQ(info.class_name, QStringLiteral("ZuvoTest"));
    EXPECT_EQ(info.pid, qint64(getpid()));
    EXPECT_TRUE(info.visible);
    EXPECT_FALSE(info.minimized);
    EXPECT_EQ(info.rect.size().width() >= 300, true);

    // A window manager focuses a newly mapped window, maybe only now on a busy machine: once it
    // has, that late focus cannot take the window brought forward below out of the front.
    if (wm)
        wait_for([&] {
            const auto a = windows.active();
            return a && a->id == upper.id();
        }, 3000);

    // Bring the lower one forward: in front, focused, on top of the stack.
    const WindowOutcome act = windows.activate(lower.id());
    ASSERT_TRUE(act.ok) << act.error.toStdString();
    // The window manager may still be settling its focus on a busy machine.
    ASSERT_TRUE(wait_for([&] {
        const auto a = windows.active();
        return a && a->id == lower.id();
    }));
    EXPECT_EQ(windows.active()->title, QStringLiteral("Notizen – ✓ lower"));
    EXPECT_TRUE(wait_for([&] { return position(windows.list(), lower.id()) < position(windows.list(), upper.id()); }));

    // Move and size the outer rectangle.
    const QRect target(640, 0, 640, 400);
    ASSERT_TRUE(windows.move_resize(lower.id(), target).ok);
    EXPECT_TRUE(wait_for([&] { return windows.window(lower.id())->rect == target; }))
        << windows.window(lower.id())->rect.x() << "," << windows.window(lower.id())->rect.y() << " "
        << windows.window(lower.id())->rect.width() << "x" << windows.window(lower.id())->rect.height();

    // Minimise, then restore.
    ASSERT_TRUE(windows.minimize(upper.id()).ok);
    if (wm) {
        EXPECT_TRUE(wait_for([&] { return windows.window(upper.id())->minimized; }));
        EXPECT_TRUE(windows.window(upper.id())->visible);
    } else {
        EXPECT_TRUE(wait_for([&] { return !windows.window(upper.id())->visible; }));
    }
    ASSERT_TRUE(windows.restore(upper.id()).ok);
    EXPECT_TRUE(wait_for([&] {
        const auto w = windows.window(upper.id());
        return w->visible && !w->minimized;
    }));

    // Maximise fills the screen.
    ASSERT_TRUE(windows.maximize(upper.id()).ok);
    EXPECT_TRUE(wait_for([&] { return windows.window(upper.id())->rect == QRect(0, 0, 1280, 800); }));
    if (wm) {
        EXPECT_TRUE(windows.window(upper.id())->maximized);
    }

    // Close asks the window; it goes away by itself.
    ASSERT_TRUE(windows.close(lower.id()).ok);
    EXPECT_TRUE(wait_for([&] { return lower.destroyed(); }));
    EXPECT_GE(lower.close_requests(), 1);
    EXPECT_TRUE(wait_for([&] { return position(windows.list(), lower.id()) < 0; }));

    const WindowOutcome gone = windows.activate(lower.id());
    EXPECT_FALSE(gone.ok);
    EXPECT_FALSE(windows.window(lower.id()).has_value());
}

// Maximised in one direction only is not maximised.
TEST_F(WindowsX11Plain, MaximisedOnlyWhenBothDirectionsAre) {
    ZUVO_PRIVATE_X(x, PrivateX::Options{true, 1280, 800});
    X11WindowSystem windows(x.display());
    ASSERT_TRUE(windows.available());
    TestXWindow w(x.display(), opts(QStringLiteral("Tall"), QRect(100, 100, 300, 200)));
    ASSERT_TRUE(w.ok() && w.wait_mapped());
    zuvo::test::StateProbe probe(x.display());
    ASSERT_TRUE(probe.ok());
    ASSERT_TRUE(wait_for([&] { return windows.window(w.id()).has_value(); }));
    EXPECT_FALSE(windows.window(w.id())->maximized);

    probe.add(w.id(), "_NET_WM_STATE_MAXIMIZED_VERT");
    ASSERT_TRUE(wait_for([&] { return probe.has(w.id(), "_NET_WM_STATE_MAXIMIZED_VERT"); }));
    EXPECT_FALSE(probe.has(w.id(), "_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_FALSE(windows.window(w.id())->maximized);

    probe.add(w.id(), "_NET_WM_STATE_MAXIMIZED_HORZ");
    ASSERT_TRUE(wait_for([&] { return probe.has(w.id(), "_NET_WM_STATE_MAXIMIZED_HORZ"); }));
    EXPECT_TRUE(windows.window(w.id())->maximized);
}

INSTANTIATE_TEST_SUITE_P(Road, WindowsX11Test, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WindowManager" : "BareDisplay"; });
