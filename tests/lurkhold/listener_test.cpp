#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include "lurkhold/listener.h"
#include "zuvo/global_hotkeys.h"
#include "zuvo_test/fake_global_hotkeys.h"
#include "zuvo_test/wait.h"

namespace {

// Presses counted on this thread.
struct Toggles {
    QObject ctx;
    int n = 0;
    explicit Toggles(lurkhold::HotkeyListener& l) { QObject::connect(&l, &lurkhold::HotkeyListener::sig_toggle, &ctx, [this] { ++n; }); }
    int count() const { return n; }
};

namespace pf = zuvo::platform;
using lurkhold::HotkeyListener;

struct Fake {
    pf::FakeGlobalHotkeys hk;
    Fake() { pf::set_global_hotkeys(&hk); }
    ~Fake() { pf::set_global_hotkeys(nullptr); }
};

TEST(Listener, EachPressIsOneToggleOnTheGuiThreadAndStopReleases) {
    Fake f;
    HotkeyListener l({5});
    QThread* gui = QThread::currentThread();
    int toggles = 0;
    bool on_gui = true;
    QObject ctx;
    QObject::connect(&l, &HotkeyListener::sig_toggle, &ctx, [&] {
        ++toggles;
        on_gui = on_gui && QThread::currentThread() == gui;
    });
    l.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !f.hk.registered().empty(); }, 2000));
    EXPECT_EQ(f.hk.registered().at(1), std::make_pair(12u, 0x41u));
    EXPECT_EQ(f.hk.calls()[0].modifiers, 0x400Cu);  // Win+Shift with the no-repeat flag first
    f.hk.post({pf::HK_WM_HOTKEY, 2});       // another id: dropped
    f.hk.post({0x0100, 1});                 // another message: dropped
    f.hk.press(12, 0x41);
    f.hk.press(12, 0x41);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return toggles == 2; }, 2000));
    zuvo::test::wait_until([] { return false; }, 100);
    EXPECT_EQ(toggles, 2);
    EXPECT_TRUE(on_gui);
    l.stop();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return f.hk.registered().empty(); }, 2000));
    EXPECT_EQ(f.hk.calls().back().op, "unregister");
}

TEST(Listener, RetriesWithoutNoRepeatAndAHeldCombinationFailsQuietly) {
    {
        Fake f;
        f.hk.refuse_modifiers(0x400C);
        HotkeyListener l({5});
        l.start();
        ASSERT_TRUE(zuvo::test::wait_until([&] { return !f.hk.registered().empty(); }, 2000));
        const auto c = f.hk.calls();
        ASSERT_EQ(c.size(), 2u);
        EXPECT_FALSE(c[0].ok);
        EXPECT_EQ(c[1].modifiers, 0x000Cu);
        EXPECT_TRUE(c[1].ok);
        l.stop();
        zuvo::test::wait_until([&] { return f.hk.registered().empty(); }, 2000);
    }
    {
        Fake f;
        f.hk.hold_elsewhere(12, 0x41);
        HotkeyListener l({5});
        Toggles spy(l);
        l.start();
        ASSERT_TRUE(zuvo::test::wait_until([&] { return f.hk.calls().size() == 2; }, 2000));
        EXPECT_FALSE(f.hk.press(12, 0x41));
        l.stop();
        ASSERT_TRUE(zuvo::test::wait_until([&] { return f.hk.calls().size() == 3; }, 2000));
        EXPECT_FALSE(f.hk.calls().back().ok);  // the final release fails without effect
        EXPECT_EQ(spy.count(), 0);
    }
}

TEST(Listener, StopBeforeStartStillRegistersThenReleasesAtOnce) {
    Fake f;
    HotkeyListener l({5});
    l.stop();
    l.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return f.hk.calls().size() == 2; }, 2000));
    EXPECT_EQ(f.hk.calls()[0].op, "register");
    EXPECT_EQ(f.hk.calls()[1].op, "unregister");
}

}  // namespace
