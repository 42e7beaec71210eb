#include <QThread>
#include <gtest/gtest.h>

#include "trigmore/hotkey_engine.h"
#include "zuvo/global_hotkeys.h"
#include "zuvo/log.h"
#include "zuvo_test/fake_global_hotkeys.h"
#include "zuvo_test/wait.h"

namespace {

namespace pf = zuvo::platform;
using trigmore::HotkeyEngine;

struct Console {
    QStringList lines;
    std::mutex m;
    Console() {
        zuvo::set_log_sink([this](const QString& l) {
            std::lock_guard<std::mutex> g(m);
            lines << l;
        });
    }
    ~Console() { zuvo::set_log_sink({}); }
    QStringList get() {
        std::lock_guard<std::mutex> g(m);
        return lines;
    }
};

// Signals counted on the GUI thread.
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

TEST(HotkeyEngine, RegistersBothWithNoRepeatAndEachPressIsOneSignal) {
    pf::FakeGlobalHotkeys hk;
    pf::set_global_hotkeys(&hk);
    Console console;
    HotkeyEngine e({2});
    Presses p(e);
    e.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return console.get().contains("[HK] Listening..."); }, 2000));
    EXPECT_EQ(console.get(), QStringList({"[HK] Ctrl+Alt+A: OK", "[HK] Ctrl+Alt+B: OK", "[HK] Listening..."}));
    EXPECT_EQ(hk.calls()[0].modifiers, 0x4003u);
    EXPECT_EQ(hk.registered().at(1001), std::make_pair(3u, 0x41u));
    EXPECT_EQ(hk.registered().at(1002), std::make_pair(3u, 0x42u));
    hk.press(3, 0x41);
    hk.press(3, 0x42);
    hk.press(3, 0x42);
    hk.post({pf::HK_WM_HOTKEY, 7});
    ASSERT_TRUE(zuvo::test::wait_until([&] { return p.full == 1 && p.mini == 2; }, 2000));
    zuvo::test::wait_until([] { return false; }, 50);
    EXPECT_EQ(p.full, 1);
    EXPECT_TRUE(p.on_gui);
    e.stop();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return hk.registered().empty() && !e.listening(); }, 2000));
    pf::set_global_hotkeys(nullptr);
}

TEST(HotkeyEngine, RetriesWithoutNoRepeatAndReportsARefusalWithItsCode) {
    pf::FakeGlobalHotkeys hk;
    hk.refuse_modifiers(0x4003);
    hk.hold_elsewhere(3, 0x42);
    pf::set_global_hotkeys(&hk);
    Console console;
    HotkeyEngine e({2});
    Presses p(e);
    e.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return console.get().contains("[HK] Listening..."); }, 2000));
    EXPECT_EQ(console.get(), QStringList({"[HK] Ctrl+Alt+A: OK", "[HK] Ctrl+Alt+B: FAIL err=1409", "[HK] Listening..."}));
    ASSERT_EQ(hk.calls().size(), 4u);
    EXPECT_EQ(hk.calls()[1].modifiers, 3u);
    hk.press(3, 0x41);  // the other hotkey still works
    EXPECT_TRUE(zuvo::test::wait_until([&] { return p.full == 1; }, 2000));
    e.stop();
    zuvo::test::wait_until([&] { return !e.listening(); }, 2000);
    pf::set_global_hotkeys(nullptr);
}

TEST(HotkeyEngine, StopBeforeTheThreadListensStillCleansUp) {
    pf::FakeGlobalHotkeys hk;
    pf::set_global_hotkeys(&hk);
    Console console;
    HotkeyEngine e({2});
    e.start();
    e.stop();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return hk.calls().size() == 4; }, 2000));
    EXPECT_TRUE(console.get().contains("[HK] Listening..."));
    EXPECT_TRUE(hk.registered().empty());
    zuvo::test::wait_until([&] { return !e.listening(); }, 2000);
    EXPECT_FALSE(e.listening());
    pf::set_global_hotkeys(nullptr);
}

}  // namespace
