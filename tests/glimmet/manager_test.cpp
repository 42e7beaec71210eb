// The manager on the GUI thread: start/stop order, late reports, statistics, preview thinning,
// camera changes and the error path, with the fake camera.
#include <QPointer>
#include <gtest/gtest.h>

#include "fixture.h"
#include "glimmet/manager.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

using glimmet::CameraVisionThread;
using glimmet::vision::CameraVisionManager;
using zuvo::test::FakeCamera;
using zuvo::test::FakeCameraScript;
using zuvo::test::wait_until;

namespace {

const QStringList START = {"state:connecting", "started", "status:📷  Camera Vision ACTIVE"};
const QStringList STOP = {"state:off", "stopped", "status:📷  Camera Vision stopped"};

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        zuvo::platform::set_cameras(&cam);
        mgr = std::make_unique<CameraVisionManager>();
        auto* m = mgr.get();
        QObject::connect(m, &CameraVisionManager::sig_state, [this](const QString& s) { ev.add("state:" + s); });
        QObject::connect(m, &CameraVisionManager::sig_started, [this] { ev.add("started"); });
        QObject::connect(m, &CameraVisionManager::sig_stopped, [this] { ev.add("stopped"); });
        QObject::connect(m, &CameraVisionManager::sig_status, [this](const QString& s) { ev.add("status:" + s); });
        QObject::connect(m, &CameraVisionManager::sig_error, [this](const QString& s) { ev.add("error:" + s); });
        QObject::connect(m, &CameraVisionManager::sig_preview_frame, [this](const QImage&) { ++previews; });
        QObject::connect(m, &CameraVisionManager::sig_ui_frame, [this](const QImage&) { ui.push_back(previews); });
        QObject::connect(m, &CameraVisionManager::sig_frame_sent, [this] { ++sent_signals; });
        QObject::connect(m, &CameraVisionManager::sig_vision_frame, [this](const QString&) { ++frames; });
        QObject::connect(m, &CameraVisionManager::sig_stats, [this](double fps, int sent, double ago, int w, int h) {
            stats.push_back({fps, double(sent), ago, double(w), double(h)});
        });
    }
    void TearDown() override {
        mgr->shutdown();
        mgr.reset();
        // Threads that outlived the wait delete themselves once done.
        wait_until([] { return false; }, 50);
        zuvo::platform::set_cameras(nullptr);
    }
    void script_camera(QSize size = QSize(320, 240)) {
        FakeCameraScript s;
        s.size = size;
        cam.script(0, s);
    }

    camtest::ScaledClock clock{10};
    camtest::ClockScope scope{&clock};
    FakeCamera cam;
    std::unique_ptr<CameraVisionManager> mgr;
    camtest::Events ev;
    int previews = 0;
    std::vector<int> ui;
    int sent_signals = 0;
    int frames = 0;
    std::vector<std::array<double, 5>> stats;
};

}  // namespace

TEST_F(Manager, StartStopAndToggleEmitInOrderAndRepeatsAreSilent) {
    script_camera();
    mgr->toggle();
    EXPECT_TRUE(mgr->is_active());
    CameraVisionThread* first = mgr->_current();
    mgr->start();
    EXPECT_EQ(mgr->_current(), first) << "no second thread";
    mgr->toggle();
    mgr->stop();
    EXPECT_FALSE(mgr->is_active());
    EXPECT_EQ(ev.all(), START + STOP);
}

TEST_F(Manager, LateReportsOfAnOldThreadAreDropped) {
    script_camera();
    mgr->set_auto_vision(true);
    mgr->start();
    QPointer<CameraVisionThread> old = mgr->_current();
    mgr->stop();
    ev.clear();
    // Reports still queued or sent late by the stopped thread.
    emit old->state_changed("live");
    emit old->vision_frame_ready("b64");
    emit old->error("late");
    wait_until([] { return false; }, 100);
    EXPECT_TRUE(ev.all().isEmpty()) << ev.all().join(", ").toStdString();
    EXPECT_EQ(mgr->_sent_count(), 0);
    EXPECT_EQ(frames, 0);
}

TEST_F(Manager, LiveStateEveryThirdPreviewAndStatistics) {
    script_camera(QSize(640, 480));
    mgr->set_auto_vision(false);
    mgr->start();
    ASSERT_TRUE(wait_until([&] { return ev.count("state:live") == 1 && previews >= 7 && !stats.empty(); }));
    for (size_t i = 0; i < ui.size(); ++i) EXPECT_EQ(ui[i], int(3 * (i + 1))) << "preview number of ui frame " << i;
    EXPECT_EQ(int(ui.size()), previews / 3);
    const auto& s = stats.back();
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], -1.0) << "no frame sent yet";
    EXPECT_EQ(s[3], 1280) << "the generated camera takes the size asked for";
    EXPECT_EQ(s[4], 720);
    EXPECT_EQ(mgr->camera_index(), 0);
}

TEST_F(Manager, SentFramesAreCountedAcrossRestarts) {
    script_camera();
    mgr->set_vision_fps(1.0);
    mgr->start();  // auto-vision is on by default
    ASSERT_TRUE(wait_until([&] { return frames >= 1; }));
    mgr->stop();
    const int after_first = mgr->_sent_count();
    EXPECT_EQ(sent_signals, after_first);
    mgr->start();
    ASSERT_TRUE(wait_until([&] { return mgr->_sent_count() > after_first; }));
    stats.clear();
    ASSERT_TRUE(wait_until([&] { return !stats.empty(); }, 3000));
    EXPECT_GE(stats.back()[1], after_first + 1);
    EXPECT_GE(stats.back()[2], 0.0);
}

TEST_F(Manager, CameraChangeRestartsAfterAPauseAndAStopCancelsIt) {
    FakeCameraScript s;
    s.size = QSize(160, 120);
    cam.script(0, s);
    cam.script(2, s);
    mgr->restart_delay_ms = 150;
    mgr->set_camera_index(2);  // inactive: only stored
    EXPECT_TRUE(ev.all().isEmpty());
    EXPECT_EQ(mgr->camera_index(), 2);
    mgr->start();
    ASSERT_TRUE(wait_until([&] { return ev.count("state:live") == 1; }));
    EXPECT_EQ(mgr->camera_index(), 2);
    ev.clear();
    mgr->set_camera_index(0);
    EXPECT_EQ(ev.all(), STOP) << "stopped at once";
    ASSERT_TRUE(wait_until([&] { return ev.count("started") == 1; }, 2000));
    EXPECT_EQ(ev.all().mid(3, 3), START);
    ASSERT_TRUE(wait_until([&] { return ev.count("state:live") == 1; }));
    EXPECT_EQ(mgr->camera_index(), 0);

    // A stop (or the window closing) while the restart is pending: the camera stays off.
    ev.clear();
    mgr->set_camera_index(2);
    EXPECT_TRUE(mgr->_restart_pending());
    mgr->stop();
    EXPECT_FALSE(mgr->_restart_pending());
    mgr->set_camera_index(0);
    mgr->start();
    mgr->set_camera_index(2);
    mgr->shutdown();
    wait_until([] { return false; }, 400);
    EXPECT_FALSE(mgr->is_active());
    EXPECT_EQ(ev.count("started"), 1);
}

TEST_F(Manager, NoCameraEndsInTheErrorSequenceWithoutAStatusLine) {
    zuvo::test::LogCapture logs;
    mgr->start();
    ev.clear();
    QPointer<CameraVisionThread> failed = mgr->_current();
    ASSERT_TRUE(wait_until([&] { return ev.count("stopped") == 1; }, 10000));
    const QString msg = "Koi camera nahi mila — connection check karo ya koi aur app camera use kar rahi hai";
    EXPECT_EQ(ev.all(), QStringList({"state:connecting", "state:reconnecting", "state:reconnecting", "state:error", "error:" + msg, "stopped"}));
    EXPECT_FALSE(mgr->is_active());
    EXPECT_TRUE(mgr->grab_b64().isEmpty());
    EXPECT_TRUE(logs.contains("[CameraVision] Error: " + msg));
    EXPECT_EQ(mgr->_dying_count(), 0);
    // The failed thread is not waited for, yet lives until it has finished.
    ASSERT_TRUE(wait_until([&] { return failed.isNull(); }, 5000));
}

TEST_F(Manager, AThreadStillRunningAfterTheWaitLivesOnUntilItEnds) {
    script_camera(QSize(160, 120));
    cam.hold_reads(true);  // the camera answers only when the test lets it
    mgr->finish_wait_ms = 20;
    mgr->start();
    ASSERT_TRUE(cam.wait_read_held());
    QPointer<CameraVisionThread> t = mgr->_current();
    mgr->shutdown();  // gives up after 20 ms
    ASSERT_FALSE(t.isNull()) << "still running";
    EXPECT_TRUE(t->isRunning());
    mgr.reset();  // the window is gone too
    cam.hold_reads(false);
    ASSERT_TRUE(wait_until([&] { return t.isNull(); }, 10000));
    mgr = std::make_unique<CameraVisionManager>();
}
