// Hotkey mode end to end, offscreen: the controller with its real environment signs in at a fake
// identity service through the real sign-in window; the real face check finds no camera and
// denies, and the process would end with status 1 (the exit seam records it).
#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "gatrell/cloud.h"
#include "gatrell/gatrell.h"
#include "trigmore/controller.h"
#include "vizmorn/face.h"
#include "zuvo/global_hotkeys.h"
#include "zuvo/speech.h"
#include "zuvo/toast.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/fake_global_hotkeys.h"
#include "zuvo_test/fake_sign_in.h"
#include "zuvo_test/fake_speech.h"
#include "zuvo_test/fake_toast.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace {

namespace pf = zuvo::platform;

class HotkeyModeE2E : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        sign_in = std::make_unique<zuvo::test::FakeSignIn>(home(), 5);
        fake = &sign_in->fake;
        QDir().mkpath(home().file("app/ovix_modules"));
        vizmorn::_set_module_dir(home().file("app/ovix_modules"));
        vizmorn::FaceFirebase::_reset();
        zuvo::test::FakeCameraScript none;
        none.opens = {false};
        for (int i = 0; i < 4; ++i) cam.script(i, none);
        pf::set_cameras(&cam);
        pf::set_speech(&speech);
        pf::set_global_hotkeys(&hk);
        pf::set_toasts(&toasts);
    }
    void TearDown() override {
        pf::set_toasts(nullptr);
        pf::set_global_hotkeys(nullptr);
        pf::set_speech(nullptr);
        pf::set_cameras(nullptr);
        vizmorn::_wait_uploads();
        vizmorn::_set_module_dir(QString());
        vizmorn::FaceFirebase::_reset();
        fake = nullptr;
        sign_in.reset();
        HomeTest::TearDown();
    }
    std::unique_ptr<zuvo::test::FakeSignIn> sign_in;
    zuvo::test::FakeFirebase* fake = nullptr;
    zuvo::test::FakeCamera cam;
    pf::FakeSpeech speech;
    pf::FakeGlobalHotkeys hk;
    pf::FakeToasts toasts;
};

TEST_F(HotkeyModeE2E, SignsInThroughTheRealWindowAndTheRealGateDeniesWithoutACamera) {
    const std::string uid = fake->add_user("asha@example.test", "s3cret-pw", std::string("Asha"));
    ASSERT_TRUE(vizmorn::module().FACE_DETECTION_OK) << "the face cascade is part of the build";

    std::vector<int> exits;
    int windows = 0, bars = 0;
    trigmore::Env env = trigmore::real_env(nullptr);
    env.exit_process = [&](int status) { exits.push_back(status); };
    env.quit = [&](int status) { exits.push_back(100 + status); };
    // Reaching either would mean the start went on past the gate.
    env.KESMARWindow = [&](trigmore::WorkerHooks) -> std::unique_ptr<trigmore::MainWindow> {
        ++windows;
        throw std::runtime_error("must not be built");
    };
    env.MiniBar = [&]() -> std::unique_ptr<slimrail::MiniBar> {
        ++bars;
        throw std::runtime_error("must not be built");
    };

    zuvo::test::LogCapture log;
    trigmore::KESMARApp ctrl(*qApp, env);
    ctrl.start();
    ASSERT_TRUE(ctrl._login_win->isVisible());
    QTest::keyClicks(ctrl._login_win->_card->_email_field, "asha@example.test");
    QTest::keyClicks(ctrl._login_win->_card->_pass_field, "s3cret-pw");
    QTest::keyClick(ctrl._login_win->_card->_pass_field, Qt::Key_Return);

    ASSERT_TRUE(zuvo::test::wait_until([&] { return !exits.empty(); }, 30000)) << log.lines().join("\n").toStdString();
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[KESMAR] Face authentication failed — exiting")))
        << log.lines().join("\n").toStdString();
    EXPECT_EQ(gatrell::Session::uid().toStdString(), uid);
    EXPECT_EQ(gatrell::Session::firebase(), ctrl._login_win->get_firebase());
    EXPECT_FALSE(ctrl._login_win->isVisible());
    EXPECT_GE(cam.attempts().size(), 1u) << "the gate looked for a camera";
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(bars, 0);
    EXPECT_FALSE(ctrl._hotkey);
    EXPECT_TRUE(hk.calls().empty());
    zuvo::test::wait_until([] { return false; }, 300);
    EXPECT_TRUE(toasts.shown().empty());
    for (const auto& c : fake->calls())
        EXPECT_EQ(c.doc_path.find("/messages/"), std::string::npos) << "nothing reaches the message log";
}

}  // namespace
