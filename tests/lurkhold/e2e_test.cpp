// Daemon mode end to end, offscreen: the controller with its real environment signs in at a fake
// identity service through the real sign-in window, builds the main module's real window hidden
// as a tool window with the greeting in its chat, announces itself, and the hotkey toggles it.
#include <QTest>
#include <gtest/gtest.h>

#include "gatrell/cloud.h"
#include "gatrell/gatrell.h"
#include "lurkhold/daemon.h"
#include "window_fixture.h"
#include "zuvo/global_hotkeys.h"
#include "zuvo/toast.h"
#include "zuvo_test/fake_global_hotkeys.h"
#include "zuvo_test/fake_sign_in.h"
#include "zuvo_test/fake_toast.h"

namespace {

namespace pf = zuvo::platform;

class DaemonE2E : public window_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        sign_in = std::make_unique<zuvo::test::FakeSignIn>(home(), 5);
        fake = &sign_in->fake;
        pf::set_global_hotkeys(&hk);
        pf::set_toasts(&toasts);
    }
    void TearDown() override {
        pf::set_toasts(nullptr);
        pf::set_global_hotkeys(nullptr);
        fake = nullptr;
        sign_in.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<zuvo::test::FakeSignIn> sign_in;
    zuvo::test::FakeFirebase* fake = nullptr;
    pf::FakeGlobalHotkeys hk;
    pf::FakeToasts toasts;
};

TEST_F(DaemonE2E, SignsInThenKeepsTheRealWindowHiddenBehindTheHotkey) {
    const std::string uid = fake->add_user("asha@example.test", "s3cret-pw", std::string("Asha"));
    lurkhold::DaemonEnv env = lurkhold::real_daemon_env(*qApp);
    std::vector<int> exits;
    env.exit = [&](int s) { exits.push_back(s); };
    env.listener.poll_ms = 5;
    // The real window over this test's modules and live server; the fixture reads it until the
    // controller, its owner, goes.
    env.KESMARWindow = [this]() -> QWidget* {
        build();
        return win.get();
    };
    {
        lurkhold::KESMARDaemon d(*qApp, env);
        d.start();
        auto* login = qobject_cast<gatrell::LoginWindow*>(d._login_win.get());
        ASSERT_TRUE(login && login->isVisible());
        QTest::keyClicks(login->_card->_email_field, "asha@example.test");
        QTest::keyClicks(login->_card->_pass_field, "s3cret-pw");
        QTest::keyClick(login->_card->_pass_field, Qt::Key_Return);
        ASSERT_TRUE(zuvo::test::wait_until([&] { return d._ready; }, 30000)) << logs->lines().join("\n").toStdString();

        auto* w = qobject_cast<ovix::OVIXWindow*>(d._main_win.data());
        ASSERT_TRUE(w);
        EXPECT_EQ(gatrell::Session::uid().toStdString(), uid);
        EXPECT_EQ(gatrell::Session::firebase(), login->get_firebase());
        EXPECT_FALSE(login->isVisible());
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::Tool));
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        const QStringList lines = chat();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0], "Hey Asha! 💕 Main KESMAR hoon. Aaj kya karna hai jaan? ❤️") << lines.join('\n').toStdString();
        ASSERT_EQ(toasts.shown().size(), 1u);
        EXPECT_EQ(toasts.shown()[0].app_id, "KESMAR");
        EXPECT_EQ(toasts.shown()[0].title, "KESMAR is ready");
        EXPECT_EQ(toasts.shown()[0].text, "Press  Win + Shift + A  to open KESMAR");
        EXPECT_TRUE(wait_connected()) << "the live session runs while the window stays hidden";

        ASSERT_TRUE(zuvo::test::wait_until([&] { return !hk.registered().empty(); }, 2000));
        hk.press(12, 0x41);
        EXPECT_TRUE(zuvo::test::wait_until([&] { return w->isVisible(); }, 3000));
        hk.press(12, 0x41);
        EXPECT_TRUE(zuvo::test::wait_until([&] { return !w->isVisible(); }, 3000));
        // The window's own close: its session stops, the process goes on, the hotkey brings the
        // same window back (the first press only clears the controller's flag).
        hk.press(12, 0x41);
        ASSERT_TRUE(zuvo::test::wait_until([&] { return w->isVisible(); }, 3000));
        w->close();
        ASSERT_TRUE(zuvo::test::wait_until([&] { return !w->isVisible(); }, 3000));
        hk.press(12, 0x41);
        ASSERT_TRUE(zuvo::test::wait_until([&] { return !d._visible; }, 3000));
        EXPECT_FALSE(w->isVisible());
        hk.press(12, 0x41);
        EXPECT_TRUE(zuvo::test::wait_until([&] { return w->isVisible(); }, 3000));
        EXPECT_EQ(d._main_win.data(), w);
        EXPECT_TRUE(exits.empty());
        for (const auto& c : fake->calls())
            EXPECT_EQ(c.doc_path.find("/messages/"), std::string::npos) << "the daemon logs no messages";
        d.stop();
        EXPECT_TRUE(zuvo::test::wait_until([&] { return hk.registered().empty(); }, 2000));
        (void)win.release();
    }
}

}  // namespace
