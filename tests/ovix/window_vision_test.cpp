// Camera and screen-share frames forwarded to the worker, and the edge-glow modes.
#include <QLabel>
#include <QLayout>
#include <gtest/gtest.h>

#include "startup/hooks.h"
#include "tuneset/tuneset.h"
#include "window/edge_glow.h"
#include "window/vision_forward.h"
#include "fake_window_parts.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using w13::Json;
using w13::Rig;

namespace {

const QString kCamNote = QStringLiteral(
    "Camera ka REAL frame abhi tumhe mil gaya hai. Sirf wahi batao jo frame mein sach mein dikh raha hai. Andaza ya "
    "kalpana mat karo; jo clear na dikhe wo bolo 'clear nahi dikh raha'.");
const QString kScreenNote = QStringLiteral(
    "User ne screen sharing ON kar di hai aur screen ka REAL frame tumhe mil gaya hai. Sirf wahi batao jo frame mein "
    "sach mein dikh raha hai — andaza mat lagao. Chhota sa bolo ki ab tum screen dekh sakti ho aur poocho kya madad "
    "chahiye.");

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class Vision : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = std::make_unique<Rig>();
    }
    void TearDown() override {
        rig.reset();
        HomeTest::TearDown();
    }
    w13::Record& rec() { return rig->host.rec; }
    w13::FakeCamera& cam() { return *rig->glim.made; }
    w13::FakeShare& share() { return *rig->pane.made; }
    std::unique_ptr<Rig> rig;
};

TEST_F(Vision, CameraFramesReachTheWorkerAndTheFirstOneIsAnnounced) {
    rig->make();
    ASSERT_NE(rig->glim.panel, nullptr);
    EXPECT_EQ(rig->glim.panel->parentWidget(), rig->host.holder);
    cam().active = true;
    emit cam().sig.sig_started();
    EXPECT_EQ(rec().all(), QStringList({"sys:📷 Camera Vision ON — pehla frame bhej rahi hoon...", "camstatus:1",
                                        "cambtn:Camera Off"}));
    rec().clear();
    emit cam().sig.sig_vision_frame("JPEG1");
    emit cam().sig.sig_vision_frame("JPEG2");
    EXPECT_EQ(rec().all(), QStringList({"frame:JPEG1", "frame:JPEG2"}));  // at once, note later
    ASSERT_TRUE(rig->wait_for("send:"));
    spin(rig->timings.no_frame_check_ms + 20);
    EXPECT_EQ(rec().with("send:"), QStringList({kCamNote}));  // once, and no no-frame error
    EXPECT_TRUE(rec().with("error:").isEmpty());

    // Stop, then a new start announces its first frame again.
    rec().clear();
    cam().active = false;
    emit cam().sig.sig_stopped();
    EXPECT_EQ(rec().all(), QStringList({"sys:📷 Camera Vision OFF", "camstatus:0", "cambtn:🎥  Camera On/Off",
                                        "send:Camera band ho gayi. Normal mode."}));
    rec().clear();
    cam().active = true;
    emit cam().sig.sig_started();
    emit cam().sig.sig_vision_frame("JPEG3");
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rec().with("send:"), QStringList({kCamNote}));

    // Status texts and preview frames pass through.
    rec().clear();
    emit cam().sig.sig_status("📷 status");
    emit cam().sig.sig_ui_frame(QImage(16, 8, QImage::Format_RGB32));
    EXPECT_EQ(rec().all(), QStringList({"sys:📷 status", "camframe:16"}));
}

TEST_F(Vision, SilentCameraGivesOneErrorUnlessSwitchedOff) {
    rig->make();
    cam().active = true;
    emit cam().sig.sig_started();
    ASSERT_TRUE(rig->wait_for("error:"));
    spin(rig->timings.no_frame_check_ms);
    EXPECT_EQ(rec().with("error:"), QStringList({"Camera ka frame ZUVO tak nahi pahunch raha — Gemini session connect "
                                                 "nahi hai ya camera block hai."}));
    // A later frame of that start sends no note.
    emit cam().sig.sig_vision_frame("late");
    spin(rig->timings.first_frame_note_ms + 20);
    EXPECT_TRUE(rec().with("send:").isEmpty());

    rec().clear();
    emit cam().sig.sig_started();
    cam().active = false;  // switched off before the check
    spin(rig->timings.no_frame_check_ms + 30);
    EXPECT_TRUE(rec().with("error:").isEmpty());
}

TEST_F(Vision, DescribeNowAndFailure) {
    rig->make();
    emit rig->glim.panel->sig_describe_now();
    EXPECT_EQ(cam().describes, 1);
    EXPECT_EQ(cam().got_ws, &rig->host.ws_obj);
    EXPECT_EQ(cam().got_loop, &rig->host.loop_obj);
    EXPECT_EQ(rec().all(), QStringList({"sys:👁 Camera frame capture hua — ZUVO dekh rahi hai..."}));

    rec().clear();
    emit cam().sig.sig_error("device busy");
    EXPECT_EQ(rec().all(), QStringList({"error:Camera: device busy", "camstatus:0", "cambtn:🎥  Camera On/Off"}));

    // Without a worker: frames dropped, describe-now does nothing, no stop sentence.
    rec().clear();
    rig->host.worker = false;
    emit cam().sig.sig_vision_frame("x");
    emit rig->glim.panel->sig_describe_now();
    emit cam().sig.sig_stopped();
    EXPECT_EQ(cam().describes, 1);
    EXPECT_TRUE(rec().with("frame:").isEmpty());
    EXPECT_TRUE(rec().with("send:").isEmpty());
}

TEST_F(Vision, CameraUnavailableShowsLabelAndConnectsNothing) {
    rig->mods.set_HAS_CAM_VISION(false);
    rig->make();
    auto labels = rig->host.holder->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text().split('\n').mid(0, 2), QStringList({"📷 Camera Vision", "not available"}));
    EXPECT_EQ(labels[0]->text().split('\n').size(), 3);
    emit cam().sig.sig_started();
    emit cam().sig.sig_vision_frame("x");
    EXPECT_TRUE(rec().all().isEmpty());
}

TEST_F(Vision, ScreenShareFramesAndDisplays) {
    rig->make();
    EXPECT_EQ(rig->pane.fps, 1.0);
    rig->parts->vision->_on_screenshare();
    EXPECT_EQ(share().toggles, 1);
    share().active = true;
    emit share().sig.sig_started();
    EXPECT_EQ(rec().all(), QStringList({"screenbtn:1", "ssstatus:1", "ssbadge:1", "orb:screenshare",
                                        "status:screenshare|SCREEN SHARE ▣"}));
    rec().clear();
    emit share().sig.sig_frame_ready("S1");
    emit share().sig.sig_frame_ready("S2");
    ASSERT_TRUE(rig->wait_for("send:"));
    spin(rig->timings.first_frame_note_ms + 10);
    EXPECT_EQ(rec().all(), QStringList({"frame:S1", "frame:S2", "send:" + kScreenNote}));

    rec().clear();
    share().active = false;
    emit share().sig.sig_stopped();
    EXPECT_EQ(rec().all(), QStringList({"screenbtn:0", "ssstatus:0", "ssbadge:0", "orb:idle", "status:standby|STANDBY",
                                        "send:Screen sharing band ho gayi. Ab normal conversation mode."}));

    // A stop before the first frame: a frame after it sends no note.
    share().active = true;
    emit share().sig.sig_started();
    emit share().sig.sig_stopped();
    rec().clear();
    emit share().sig.sig_frame_ready("S3");
    spin(rig->timings.first_frame_note_ms + 20);
    EXPECT_EQ(rec().all(), QStringList({"frame:S3"}));

    rec().clear();
    emit share().sig.sig_error("capture lost");
    emit share().sig.sig_status("1 fps");
    EXPECT_EQ(rec().all(), QStringList({"error:Screen share error: capture lost", "screenbtn:0", "ssstatus:0", "sys:1 fps"}));
}

TEST_F(Vision, ScreenShareMissing) {
    rig->mods.set_HAS_SCREEN_SHARE(false);
    rig->make();
    rig->parts->vision->_on_screenshare();
    EXPECT_EQ(share().toggles, 0);
    ASSERT_EQ(rec().all().size(), 1);
    EXPECT_TRUE(rec().all()[0].startsWith("error:Screen share module missing — "));
    share().active = true;  // the missing component is never asked
    EXPECT_FALSE(rig->parts->vision->sharing_active());
    emit share().sig.sig_started();
    EXPECT_EQ(rec().all().size(), 1);
}

// ---- edge glow ----

TEST_F(Vision, EdgeGlowModePerState) {
    rig->make();
    ovix::EdgeGlowControl& e = *rig->parts->edge;
    e.now = []() { return 1000.0; };
    struct Case {
        QString state;
        double screenread;
        bool share, camera;
        QString mode;
    };
    const std::vector<Case> cases = {
        {"error", 0, true, false, "error"},         {"error", 2000, false, false, "error"},
        {"listening", 1004.5, false, false, "screenread"}, {"listening", 999, false, false, "listening"},
        {"speaking", 0, false, true, "speaking"},   {"thinking", 0, true, true, "thinking"},
        {"standby", 0, false, true, "camera"},      {"standby", 0, true, true, "screenshare"},
        {"standby", 0, false, false, ""},           {"idle", 0, false, false, ""},
    };
    for (const Case& c : cases) {
        rig->host.state = c.state;
        rig->host.screenread = c.screenread;
        share().active = c.share;
        cam().active = c.camera;
        EXPECT_EQ(e._edge_mode(), c.mode) << c.state.toStdString();
    }
    // Camera start and stop refresh the glow.
    rig->rim.rec.clear();
    rig->host.state = "standby";
    share().active = false;
    cam().active = true;
    emit cam().sig.sig_started();
    cam().active = false;
    emit cam().sig.sig_stopped();
    EXPECT_EQ(rig->rim.rec.all(), QStringList({"mode:camera", "mode:"}));
}

TEST_F(Vision, EdgeGlowSwitchIsStoredAndPublished) {
    rig->make();
    EXPECT_EQ(rig->rim.rec.all(), QStringList({"enabled:1"}));  // no key in the settings file: on
    rig->rim.rec.clear();
    rig->host.state = "speaking";
    emit rig->host.bus_.edge_glow(false);
    EXPECT_EQ(tuneset::get("edge_glow"), Json(false));
    EXPECT_EQ(rig->host.bus_state["edge_glow"], Json(false));
    EXPECT_EQ(rig->rim.rec.all(), QStringList({"enabled:0", "mode:speaking"}));
    rig->rim.rec.clear();
    emit rig->host.bus_.edge_glow(true);
    EXPECT_EQ(rig->rim.rec.all(), QStringList({"enabled:1", "mode:speaking"}));

    // A stored "off" applies at start; a glow that cannot be made leaves only a console line.
    emit rig->host.bus_.edge_glow(false);
    Rig again;
    again.make();
    EXPECT_EQ(again.rim.rec.all(), QStringList({"enabled:0"}));
    Rig broken;
    broken.rim.raise = true;
    zuvo::test::LogCapture log;
    broken.make();
    EXPECT_EQ(broken.parts->edge->_edge(), nullptr);
    EXPECT_TRUE(log.contains("[ZUVO] Edge glow init: no overlay"));
    emit broken.host.bus_.edge_glow(false);  // still stored and published
    EXPECT_EQ(broken.host.bus_state["edge_glow"], Json(false));
}

}  // namespace
