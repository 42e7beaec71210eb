#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include "lurkhold/daemon.h"
#include "zuvo/global_hotkeys.h"
#include "zuvo/named_lock.h"
#include "zuvo/toast.h"
#include "zuvo_test/fake_global_hotkeys.h"
#include "zuvo_test/fake_named_lock.h"
#include "zuvo_test/fake_toast.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

namespace {

namespace pf = zuvo::platform;
using lurkhold::KESMARDaemon;

// Every seam of the controller over fakes; `log` keeps the order of what it did.
struct Rig {
    pf::FakeGlobalHotkeys hk;
    QStringList log;
    std::function<void(const gatrell::UserMap&)> signed_in;  // the sign-in callback
    QWidget* login = nullptr;
    QWidget* win = nullptr;
    bool fail_window = false;
    std::vector<quintptr> fronted;
    int exit_status = -1;
    std::unique_ptr<KESMARDaemon> d;

    explicit Rig(bool platform_toasts = false) {
        pf::set_global_hotkeys(&hk);
        lurkhold::DaemonEnv e;
        e.listener.poll_ms = 5;
        e.launch_login = [this](std::function<void(const gatrell::UserMap&)> cb) {
            signed_in = std::move(cb);
            auto w = std::make_unique<QWidget>();
            w->show();
            login = w.get();
            log << "login shown";
            return w;
        };
        e.session_set = [this](const gatrell::UserMap& u, QWidget* lw) {
            log << QStringLiteral("session %1 %2 %3").arg(u.uid, u.displayName, lw == login ? "login" : "other");
        };
        e.KESMARWindow = [this]() -> QWidget* {
            log << QStringLiteral("window (login %1)").arg(login->isVisible() ? "visible" : "hidden");
            if (fail_window) throw std::runtime_error("no page stack");
            win = new QWidget();
            win->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
            return win;
        };
        e.add_sys = [this](QWidget* w, const QString& line) { log << (w == win ? "sys: " : "sys elsewhere: ") + line; };
        if (!platform_toasts) e.toast = [this](const QString& t, const QString& m) {
            log << QStringLiteral("toast [%1] [%2] (%3)").arg(t, m, d->_ready ? "ready" : "not ready");
        };
        e.native_front = [this](quintptr h) { fronted.push_back(h); };
        e.critical = [this](const QString& t, const QString& m) { log << "box " + t + ": " + m; };
        e.exit = [this](int s) { exit_status = s; };
        d = std::make_unique<KESMARDaemon>(*qApp, std::move(e));
    }
    ~Rig() {
        const bool started = d->_ready;
        d.reset();
        // A started listener's thread registers, leaves its loop and releases before the fake goes.
        if (started)
            zuvo::test::wait_until([this] {
                const auto c = hk.calls();
                return !c.empty() && c.back().op == "unregister";
            }, 3000);
        pf::set_global_hotkeys(nullptr);
    }
    void sign_in(const QString& name = QStringLiteral("Asha")) {
        signed_in({QStringLiteral("u1"), QStringLiteral("a@x.in"), name, QStringLiteral("tok")});
    }
    // One press, returned once the controller has handled it (its slot runs before ours).
    QObject ctx;
    int toggles = 0;
    bool counting = false;
    bool press() {
        if (!counting) {
            QObject::connect(&d->_hotkey, &lurkhold::HotkeyListener::sig_toggle, &ctx, [this] { ++toggles; });
            counting = true;
        }
        const int want = toggles + 1;
        if (!hk.press(12, 0x41)) return false;
        return zuvo::test::wait_until([&] { return toggles >= want; }, 3000);
    }
};

TEST(Daemon, SignInBuildsAHiddenToolWindowThenTheHotkeyThenTheReadyToast) {
    Rig r;
    r.d->start();
    ASSERT_TRUE(r.signed_in);
    EXPECT_FALSE(r.d->_ready);
    r.d->_toggle_window();  // a press before the sign-in does nothing
    EXPECT_TRUE(r.hk.registered().empty()) << "the listener starts only after sign-in";
    r.sign_in();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !r.hk.registered().empty(); }, 2000));
    EXPECT_EQ(r.log, (QStringList{"login shown", "session u1 Asha login", "window (login hidden)",
                                  "sys: Hey Asha! 💕 Main KESMAR hoon. Aaj kya karna hai jaan? ❤️",
                                  "toast [KESMAR is ready] [Press  Win + Shift + A  to open KESMAR] (ready)"}));
    ASSERT_TRUE(r.win);
    EXPECT_TRUE(r.d->_ready);
    EXPECT_FALSE(r.d->_visible);
    EXPECT_FALSE(r.win->isVisible());
    EXPECT_TRUE(r.win->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(r.win->windowFlags().testFlag(Qt::FramelessWindowHint)) << "the window's own flags stay";
    EXPECT_EQ(r.hk.registered().at(1), std::make_pair(12u, 0x41u));
}

TEST(Daemon, TheReadyToastGoesToTheDesktopUnderKESMARAndAFailedOneChangesNothing) {
    pf::FakeToasts toasts;
    pf::set_toasts(&toasts);
    {
        Rig r(true);
        r.d->start();
        r.sign_in();
        const auto shown = toasts.shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].app_id, "KESMAR");
        EXPECT_EQ(shown[0].title, "KESMAR is ready");
        EXPECT_EQ(shown[0].text, "Press  Win + Shift + A  to open KESMAR");
    }
    toasts.fail("no notification service");
    {
        Rig r(true);
        r.d->start();
        r.sign_in();
        EXPECT_TRUE(r.d->_ready);
        EXPECT_TRUE(zuvo::test::wait_until([&] { return !r.hk.registered().empty(); }, 2000));
    }
    pf::set_toasts(nullptr);
}

TEST(Daemon, NoGreetingForABlankDisplayName) {
    for (const QString name : {"", "   "}) {
        Rig r;
        r.d->start();
        r.sign_in(name);
        EXPECT_FALSE(r.log.join('\n').contains("sys")) << r.log.join('\n').toStdString();
        EXPECT_TRUE(r.d->_ready);
    }
}

TEST(Daemon, PressesAlternateAndFollowTheWindowsOwnShowsAndHides) {
    Rig r;
    r.d->start();
    r.sign_in();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !r.hk.registered().empty(); }, 2000));
    QWidget* w = r.win;

    ASSERT_TRUE(r.press());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(r.d->_visible);
    ASSERT_EQ(r.fronted.size(), 1u);
    EXPECT_EQ(r.fronted[0], quintptr(w->winId())) << "brought forward by its native handle";
    ASSERT_TRUE(r.press());
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(r.press());
    EXPECT_TRUE(w->isVisible());

    // The window hid itself (orb, close control): one press only clears the flag.
    w->hide();
    ASSERT_TRUE(r.press());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(r.d->_visible);
    ASSERT_TRUE(r.press());
    EXPECT_TRUE(w->isVisible());

    // Opened by other means (tray, orb): the next press brings it forward, the one after hides it.
    r.press();
    w->show();
    const size_t before = r.fronted.size();
    ASSERT_TRUE(r.press());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(r.fronted.size(), before + 1);
    ASSERT_TRUE(r.press());
    EXPECT_FALSE(w->isVisible());
}

TEST(Daemon, QuickPressesWhileTheGuiIsBusyAreEachHandledInOrder) {
    Rig r;
    r.d->start();
    r.sign_in();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !r.hk.registered().empty(); }, 2000));
    for (int i = 0; i < 3; ++i) r.hk.press(12, 0x41);
    QThread::msleep(200);  // the GUI thread is busy; the presses wait in its queue
    zuvo::test::wait_until([&] { return r.fronted.size() == 2; }, 2000);
    zuvo::test::wait_until([] { return false; }, 50);
    EXPECT_EQ(r.fronted.size(), 2u);  // show, hide, show
    EXPECT_TRUE(r.win->isVisible());
}

TEST(Daemon, AFailedWindowBuildSaysWhyAndEndsWithStatusOne) {
    zuvo::test::LogCapture console;
    Rig r;
    r.fail_window = true;
    r.d->start();
    r.sign_in();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return r.exit_status != -1; }));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(console.contains("[KESMAR] Launch error: no page stack")) << console.lines().join('\n').toStdString();
    EXPECT_TRUE(r.log.contains("box KESMAR: Launch error: no page stack"));
    EXPECT_FALSE(r.log.join('\n').contains("toast"));
    EXPECT_TRUE(r.hk.registered().empty()) << "no hotkey without a window";
    EXPECT_FALSE(r.d->_ready);
}

TEST(Daemon, StopReleasesTheHotkeyAndClosesTheWindow) {
    Rig r;
    r.d->start();
    r.sign_in();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !r.hk.registered().empty(); }, 2000));
    r.press();
    ASSERT_TRUE(r.win->isVisible());
    r.d->stop();
    EXPECT_FALSE(r.win->isVisible());
    EXPECT_TRUE(zuvo::test::wait_until([&] { return r.hk.registered().empty(); }, 2000));
}

TEST(Daemon, OneDaemonPerSessionWhateverElseFailsToMakeTheLock) {
    pf::FakeNamedLocks locks;
    pf::set_named_locks(&locks);
    EXPECT_TRUE(lurkhold::ensure_single_instance());
    EXPECT_TRUE(locks.holds("KESMAR_v3_SingleInstance"));
    pf::FakeNamedLocks other;
    pf::set_named_locks(&other);
    other.hold_elsewhere("KESMAR_v3_SingleInstance");
    EXPECT_FALSE(lurkhold::ensure_single_instance());
    other.hold_elsewhere("KESMAR_v3_SingleInstance", false);
    other.fail("KESMAR_v3_SingleInstance", "no runtime folder");
    EXPECT_TRUE(lurkhold::ensure_single_instance()) << "a lock that cannot be made counts as the first";
    pf::set_named_locks(nullptr);
}

}  // namespace
