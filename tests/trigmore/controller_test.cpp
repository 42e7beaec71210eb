// Hotkey mode's controller over fakes: the real sign-in window (its signal emitted by the test),
// a scripted face check, a fake main window, the fallback bar, the real hotkey engine on fake
// hotkeys, fake toasts and a recorded exit.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "gatrell/gatrell.h"
#include "trigmore/controller.h"
#include "trigmore/fallback_bar.h"
#include "trigmore/hotkey_engine.h"
#include "zuvo/global_hotkeys.h"
#include "zuvo/toast.h"
#include "zuvo_test/fake_global_hotkeys.h"
#include "zuvo_test/fake_toast.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace {

namespace pf = zuvo::platform;
using trigmore::KESMARApp;
using zuvo::test::wait_until;

void pause(int ms) { wait_until([] { return false; }, ms); }

struct Record {
    QStringList window;  // calls on the main window
    int windows_built = 0, bars_built = 0, bar_failures = 0, fronts = 0, gates = 0;
    std::vector<int> exits, quits;
    std::vector<std::pair<QString, QString>> saved, boxes;
    QStringList syncs;  // the bar's sync_mic calls
};

class FakeWindow : public trigmore::MainWindow {
public:
    explicit FakeWindow(Record* r) : r_(r) {}
    QWidget* widget() override { return &w_; }
    bool mic_on() const override { return mic_; }
    void set_mic_on(bool on) override {
        mic_ = on;
        r_->window << QStringLiteral("mic_on %1").arg(on);
    }
    void worker_set_mic(bool on) override {
        if (no_worker) throw std::runtime_error("no worker");
        r_->window << QStringLiteral("worker %1").arg(on);
    }
    void show_mic(bool on, const QString& hint) override { r_->window << QStringLiteral("show %1 ").arg(on) + hint; }
    void on_status(const QString& s, const QString& l) override { r_->window << QStringLiteral("status ") + s + " " + l; }
    void on_mic_clicked(std::function<void()> f) override { click_ = std::move(f); }
    // The user clicks the window's own microphone control.
    void click_mic() {
        mic_ = !mic_;
        if (click_) click_();
    }
    bool mic_ = true, no_worker = false;

private:
    Record* r_;
    QWidget w_;
    std::function<void()> click_;
};

class Bar : public slimrail::MiniBar {
public:
    explicit Bar(Record* r) : r_(r) {}
    QObject* object() override { return &bar; }
    QWidget* widget() override { return &bar; }
    void sync_mic(bool on) override {
        r_->syncs << QString::number(on);
        bar.sync_mic(on);
    }
    trigmore::MiniBar bar;

private:
    Record* r_;
};

class HotkeyMode : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        pf::set_global_hotkeys(&hk);
        pf::set_toasts(&toasts);
    }
    void TearDown() override {
        ctrl.reset();
        pf::set_toasts(nullptr);
        pf::set_global_hotkeys(nullptr);
        HomeTest::TearDown();
    }

    trigmore::Env env() {
        trigmore::Env e;
        e.run_vizmorn = [this] {
            ++rec.gates;
            if (!gate_error.isEmpty()) throw std::runtime_error(gate_error.toStdString());
            return gate;
        };
        e.KESMARWindow = [this](trigmore::WorkerHooks h) -> std::unique_ptr<trigmore::MainWindow> {
            ++rec.windows_built;
            if (!window_error.isEmpty()) throw std::runtime_error(window_error.toStdString());
            hooks = h;
            auto w = std::make_unique<FakeWindow>(&rec);
            win = w.get();
            return w;
        };
        e.MiniBar = [this]() -> std::unique_ptr<slimrail::MiniBar> {
            if (bar_failures_left > 0) {
                --bar_failures_left;
                ++rec.bar_failures;
                throw std::runtime_error("no bar today");
            }
            ++rec.bars_built;
            auto b = std::make_unique<Bar>(&rec);
            bar = b.get();
            return b;
        };
        e.save_message = [this](const QString& role, const QString& text) {
            if (text == "boom") throw std::runtime_error("store down");
            rec.saved.emplace_back(role, text);
        };
        e.force_foreground = [this](quintptr) { ++rec.fronts; };
        e.critical = [this](const QString& t, const QString& x) { rec.boxes.emplace_back(t, x); };
        e.exit_process = [this](int s) { rec.exits.push_back(s); };
        e.quit = [this](int s) { rec.quits.push_back(s); };
        e.timing = timing;
        return e;
    }

    // Starts and signs in; with `launched`, waits until the hotkeys listen.
    void sign_in(const QString& display_name, const QString& email, bool launched = true) {
        ctrl = std::make_unique<KESMARApp>(*qApp, env());
        ctrl->start();
        ASSERT_TRUE(ctrl->_login_win && ctrl->_login_win->isVisible());
        emit ctrl->_login_win->sig_logged_in({"uid-7", email, display_name, "tok-xyz"});
        if (launched) {
            ASSERT_TRUE(ctrl->_hotkey);
            ASSERT_TRUE(wait_until([&] { return ctrl->_hotkey->listening() && hk.registered().size() == 2; }, 3000));
        }
    }
    void press(unsigned vk) { ASSERT_TRUE(hk.press(trigmore::MOD_CTRL | trigmore::MOD_ALT, vk)); }
    QWidget* window() { return ctrl->KESMAR_win->widget(); }

    pf::FakeGlobalHotkeys hk;
    pf::FakeToasts toasts;
    Record rec;
    bool gate = true;
    QString gate_error, window_error;
    int bar_failures_left = 0;
    trigmore::Timing timing{300, 40, 150};
    trigmore::WorkerHooks hooks;
    FakeWindow* win = nullptr;
    Bar* bar = nullptr;
    std::unique_ptr<KESMARApp> ctrl;
};

TEST_F(HotkeyMode, TitleReadyLineAndToastWithAndWithoutNames) {
    struct Case {
        QString display, email, title, name, greeting;
    } cases[] = {
        {"", "", "KESMAR", "", ""},
        {"  asha rao ", "asha@example.test", "KESMAR  —  Asha rao", "Asha rao", "Hello asha rao! "},
        {"", "ravi.kumar@example.test", "KESMAR  —  Ravi.kumar", "Ravi.kumar", ""},
        {"D'Souza \u2019Jr\u2019", "", "KESMAR  —  D'Souza \u2019Jr\u2019", "D'Souza \u2019Jr\u2019", "Hello D'Souza \u2019Jr\u2019! "},
    };
    const QString hotkeys = QStringLiteral("Ctrl+Alt+A = KESMAR  |  Ctrl+Alt+B = Mini bar");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.toStdString() + "/" + c.email.toStdString());
        zuvo::test::LogCapture log;
        sign_in(c.display, c.email);
        EXPECT_FALSE(ctrl->_login_win->isVisible());
        EXPECT_EQ(gatrell::Session::uid(), "uid-7");
        EXPECT_EQ(gatrell::Session::id_token(), "tok-xyz");
        EXPECT_EQ(window()->windowTitle(), c.title);
        EXPECT_TRUE(window()->isVisible());
        EXPECT_TRUE(ctrl->_full_visible && ctrl->_ready);
        ASSERT_TRUE(ctrl->_mini_bar);
        EXPECT_FALSE(ctrl->_mini_bar->widget()->isVisible());
        EXPECT_TRUE(log.lines().contains("[KESMAR] MiniBar created OK"));
        EXPECT_TRUE(log.lines().contains("[KESMAR] Ready | " + c.name + " | Ctrl+Alt+A / Ctrl+Alt+B"));
        ASSERT_TRUE(wait_until([&] { return toasts.shown().size() == size_t(n + 1); }, 2000));
        const pf::Toast t = toasts.shown().back();
        EXPECT_EQ(t.app_id, "KESMAR");
        EXPECT_EQ(t.title, "KESMAR Ready");
        EXPECT_EQ(t.text, c.greeting + hotkeys);
        ++n;
        ctrl.reset();
    }
    // A toast that cannot be shown is a console line, nothing more.
    toasts.fail("no notification service");
    zuvo::test::LogCapture log;
    sign_in("Asha", "");
    ASSERT_TRUE(wait_until([&] { return log.lines().contains("[Toast] no notification service"); }, 2000));
    EXPECT_EQ(rec.gates, 5);
    EXPECT_TRUE(rec.exits.empty());
}

TEST_F(HotkeyMode, AutoHideAgainstEarlyPresses) {
    timing.auto_hide_ms = 1200;  // room for the presses on a busy machine
    timing.clear_topmost_ms = 300;
    {  // No press: hidden after the delay.
        zuvo::test::LogCapture log;
        sign_in("Asha", "");
        ASSERT_TRUE(wait_until([&] { return !ctrl->_full_visible; }, 4000));
        EXPECT_FALSE(window()->isVisible());
        EXPECT_TRUE(log.lines().contains("[KESMAR] Auto-hidden. Ctrl+Alt+A se kholo."));
    }
    {  // One early press hides it; the auto-hide then finds nothing to do.
        zuvo::test::LogCapture log;
        sign_in("Asha", "");
        press(trigmore::VK_A);
        ASSERT_TRUE(wait_until([&] { return log.lines().contains("[HK] KESMAR → hidden"); }, 1000));
        EXPECT_FALSE(ctrl->_full_visible);
        pause(1400);
        EXPECT_FALSE(window()->isVisible());
        EXPECT_FALSE(log.lines().contains("[KESMAR] Auto-hidden. Ctrl+Alt+A se kholo."));
    }
    {  // Two early presses hide and show it; the auto-hide hides it again.
        zuvo::test::LogCapture log;
        sign_in("Asha", "");
        const int fronts = rec.fronts;
        press(trigmore::VK_A);
        press(trigmore::VK_A);
        ASSERT_TRUE(wait_until([&] { return log.lines().contains("[HK] KESMAR → shown"); }, 1000));
        EXPECT_TRUE(window()->windowFlags() & Qt::WindowStaysOnTopHint) << "on top for a moment";
        EXPECT_EQ(rec.fronts, fronts + 1);
        ASSERT_TRUE(wait_until([&] { return !(window()->windowFlags() & Qt::WindowStaysOnTopHint); }, 1000));
        ASSERT_TRUE(wait_until([&] { return log.lines().contains("[KESMAR] Auto-hidden. Ctrl+Alt+A se kholo."); }, 4000));
        EXPECT_FALSE(window()->isVisible());
        EXPECT_FALSE(ctrl->_full_visible);

        // Shown again by the hotkey: on top for a moment, then an ordinary window, still shown.
        press(trigmore::VK_A);
        ASSERT_TRUE(wait_until([&] { return ctrl->_full_visible; }, 1000));
        pause(500);
        EXPECT_TRUE(window()->isVisible());
        EXPECT_FALSE(window()->windowFlags() & Qt::WindowStaysOnTopHint);

        // Closed by its own controls: the first press only records it hidden, the second shows it.
        window()->close();
        press(trigmore::VK_A);
        ASSERT_TRUE(wait_until([&] { return !ctrl->_full_visible; }, 1000));
        EXPECT_FALSE(window()->isVisible());
        press(trigmore::VK_A);
        ASSERT_TRUE(wait_until([&] { return ctrl->_full_visible && window()->isVisible(); }, 1000));
    }
    {  // Hidden again before the topmost flag clears: clearing it does not bring the window back.
        sign_in("Asha", "");
        ctrl->_show_full();
        ctrl->_hide_full();
        pause(500);
        EXPECT_FALSE(window()->isVisible());
        EXPECT_FALSE(window()->windowFlags() & Qt::WindowStaysOnTopHint);
    }
}

TEST_F(HotkeyMode, CtrlAltBAfterAFailedBar) {
    {  // Before the launch the bar key does nothing.
        zuvo::test::LogCapture log;
        ctrl = std::make_unique<KESMARApp>(*qApp, env());
        ctrl->_toggle_mini();
        EXPECT_EQ(log.lines(), QStringList{"[HK] Mini: not ready"});
        ctrl->_toggle_full();
        EXPECT_FALSE(ctrl->_full_visible);
    }
    bar_failures_left = 2;
    zuvo::test::LogCapture log;
    sign_in("Asha", "");
    EXPECT_TRUE(log.lines().contains("[KESMAR] MiniBar create FAILED: no bar today"));
    EXPECT_FALSE(ctrl->_mini_bar);
    EXPECT_TRUE(ctrl->_ready) << "the launch goes on without the bar";

    press(trigmore::VK_B);  // fails again: nothing shown
    ASSERT_TRUE(wait_until([&] { return log.lines().contains("[HK] Mini: MiniBar create failed: no bar today"); }, 1000));
    EXPECT_TRUE(log.lines().contains("[HK] Mini: MiniBar was None, creating now..."));
    EXPECT_FALSE(ctrl->_mini_bar);
    EXPECT_FALSE(ctrl->_mini_visible);

    win->mic_ = false;
    press(trigmore::VK_B);  // built, connected and shown in the same press
    ASSERT_TRUE(wait_until([&] { return log.lines().contains("[HK] MiniBar → shown"); }, 1000));
    EXPECT_TRUE(log.lines().contains("[HK] Mini: MiniBar created OK"));
    ASSERT_TRUE(ctrl->_mini_bar);
    EXPECT_TRUE(ctrl->_mini_bar->widget()->isVisible());
    EXPECT_TRUE(ctrl->_mini_visible);
    EXPECT_EQ(rec.syncs, QStringList{"0"}) << "the bar shows the window's microphone state";
    EXPECT_EQ(bar->bar._mic_on, false);

    // Connected: its open button shows the main window (again: another moment on top).
    const int fronts = rec.fronts;
    QTest::mouseClick(bar->bar._open, Qt::LeftButton);
    EXPECT_EQ(rec.fronts, fronts + 1);
    EXPECT_TRUE(ctrl->_full_visible);
    QTest::mouseClick(bar->bar._open, Qt::LeftButton);
    EXPECT_EQ(rec.fronts, fronts + 2);
    EXPECT_TRUE(ctrl->_full_visible);

    press(trigmore::VK_B);
    ASSERT_TRUE(wait_until([&] { return log.lines().contains("[HK] MiniBar → hidden"); }, 1000));
    EXPECT_FALSE(ctrl->_mini_bar->widget()->isVisible());
    EXPECT_EQ(rec.bar_failures, 2);
    EXPECT_EQ(rec.bars_built, 1);
}

TEST_F(HotkeyMode, MicrophoneSyncBothWays) {
    bar_failures_left = 1;
    zuvo::test::LogCapture log;
    sign_in("Asha", "");
    win->click_mic();  // no bar yet: nothing happens
    EXPECT_TRUE(rec.syncs.isEmpty());
    EXPECT_FALSE(log.lines().join("\n").contains("[KESMAR→MiniBar]"));
    win->click_mic();
    ctrl->_toggle_mini();
    ASSERT_TRUE(bar);
    rec.syncs.clear();
    rec.window.clear();

    // Bar → window: off, then on (no status call for on).
    QTest::mouseClick(bar->bar._mb, Qt::LeftButton);
    EXPECT_EQ(rec.window, QStringList({"worker 0", "mic_on 0", "show 0 Mic muted — MiniBar se ON karo",
                                       "status standby MIC MUTED"}));
    EXPECT_TRUE(log.lines().contains("[MiniBar→KESMAR] Mic MUTED"));
    rec.window.clear();
    QTest::mouseClick(bar->bar._mb, Qt::LeftButton);
    EXPECT_EQ(rec.window, QStringList({"worker 1", "mic_on 1", "show 1 KESMAR sun rahi hai..."}));
    EXPECT_TRUE(log.lines().contains("[MiniBar→KESMAR] Mic ON"));

    // Window → bar: the bar follows without signalling back.
    rec.window.clear();
    win->click_mic();
    EXPECT_EQ(rec.syncs, QStringList{"0"});
    EXPECT_FALSE(bar->bar._mic_on);
    EXPECT_TRUE(rec.window.isEmpty()) << rec.window.join(", ").toStdString();
    EXPECT_TRUE(log.lines().contains("[KESMAR→MiniBar] Mic MUTED"));
    win->click_mic();
    EXPECT_TRUE(log.lines().contains("[KESMAR→MiniBar] Mic ON"));

    // A window without a worker: the line, and the steps before stay undone.
    win->no_worker = true;
    rec.window.clear();
    QTest::mouseClick(bar->bar._mb, Qt::LeftButton);
    EXPECT_TRUE(log.lines().contains("[MiniMic] no worker"));
    EXPECT_TRUE(rec.window.isEmpty());
}

TEST_F(HotkeyMode, FinalMessagesGoToTheLog) {
    zuvo::test::LogCapture log;
    sign_in("Asha", "");
    ASSERT_TRUE(hooks.user && hooks.model);
    hooks.user("namaste");
    hooks.model("Namaste Asha!");
    hooks.user("boom");
    EXPECT_EQ(rec.saved, (std::vector<std::pair<QString, QString>>{{"user", "namaste"}, {"model", "Namaste Asha!"}}));
    EXPECT_TRUE(log.lines().contains("[Firebase] store down"));
}

TEST_F(HotkeyMode, ARefusedOrFailedFaceCheckExitsOneWithNothingBuilt) {
    struct Case {
        bool granted;
        QString error, line;
    } cases[] = {
        {false, "", "[KESMAR] Face authentication failed — exiting"},
        {true, "camera module missing", "[Vizmorn] Error: camera module missing — authentication failed"},
    };
    for (const Case& c : cases) {
        rec = Record();
        gate = c.granted;
        gate_error = c.error;
        zuvo::test::LogCapture log;
        sign_in("Asha", "", false);
        EXPECT_EQ(rec.exits, std::vector<int>{1});
        EXPECT_TRUE(log.lines().contains(c.line)) << log.lines().join("\n").toStdString();
        EXPECT_EQ(rec.windows_built, 0);
        EXPECT_EQ(rec.bars_built + rec.bar_failures, 0);
        EXPECT_FALSE(ctrl->_hotkey);
        EXPECT_FALSE(ctrl->_ready);
        pause(250);
        EXPECT_TRUE(toasts.shown().empty());
        EXPECT_TRUE(hk.calls().empty());
        EXPECT_TRUE(rec.saved.empty());
        EXPECT_TRUE(rec.quits.empty());
        ctrl.reset();
    }
}

TEST_F(HotkeyMode, AFailedLaunchSaysWhyAndExitsOne) {
    window_error = "main module not found";
    zuvo::test::LogCapture log;
    sign_in("Asha", "", false);
    EXPECT_TRUE(log.lines().contains("[KESMAR] Launch error: main module not found"));
    EXPECT_EQ(rec.exits, std::vector<int>{1});
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].second.contains("main module not found"));
    EXPECT_FALSE(ctrl->_hotkey);
}

TEST_F(HotkeyMode, ClosingTheSignInWindowUnsignedEndsTheLoopWithZero) {
    ctrl = std::make_unique<KESMARApp>(*qApp, env());
    ctrl->start();
    ctrl->_login_win->close();
    EXPECT_EQ(rec.quits, std::vector<int>{0});
    EXPECT_TRUE(rec.exits.empty());
    EXPECT_EQ(rec.gates, 0);

    // Signed in, the window hides itself; a later close ends nothing.
    rec = Record();
    sign_in("Asha", "");
    ctrl->_login_win->close();
    EXPECT_TRUE(rec.quits.empty());
}

}  // namespace
