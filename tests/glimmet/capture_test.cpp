// The capture thread against the scripted fake camera, on a virtual clock.
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "fixture.h"
#include "glimmet/capture_thread.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

using glimmet::CameraVisionThread;
using zuvo::platform::CaptureBackend;
using zuvo::test::FakeCamera;
using zuvo::test::FakeCameraScript;

namespace {

const QString NO_CAMERA =
    QStringLiteral("Koi camera nahi mila — connection check karo ya koi aur app camera use kar rahi hai");

QImage decode(const QString& b64) { return QImage::fromData(QByteArray::fromBase64(b64.toLatin1()), "JPG"); }

class Capture : public ::testing::Test {
protected:
    void SetUp() override { zuvo::platform::set_cameras(&cam); }
    void TearDown() override {
        if (t) {
            t->stop_capture(5000);
            t.reset();
        }
        zuvo::platform::set_cameras(nullptr);
    }
    // A thread with every report recorded (directly, on the capture thread) with its clock time.
    CameraVisionThread& make(double fps = 0.5, std::optional<int> index = std::nullopt, bool mirror = true) {
        t = std::make_unique<CameraVisionThread>(fps, index, mirror);
        QObject::connect(t.get(), &CameraVisionThread::state_changed, t.get(),
                         [this](const QString& s) { ev.add("state:" + s); }, Qt::DirectConnection);
        QObject::connect(t.get(), &CameraVisionThread::error, t.get(),
                         [this](const QString& s) { ev.add("error:" + s); }, Qt::DirectConnection);
        QObject::connect(t.get(), &CameraVisionThread::vision_frame_ready, t.get(),
                         [this](const QString& b64) {
                             ev.add("frame");
                             QMutexLocker l(&m);
                             sent_at.push_back(clock.monotonic());
                             last_b64 = b64;
                         },
                         Qt::DirectConnection);
        return *t;
    }
    bool finished(int ms = 10000) { return t->wait(ms); }

    camtest::VirtualClock clock;
    camtest::ClockScope scope{&clock};
    FakeCamera cam;
    camtest::Events ev;
    QMutex m;
    std::vector<double> sent_at;
    QString last_b64;
    std::unique_ptr<CameraVisionThread> t;
};

}  // namespace

TEST(CaptureOrder, CandidateIndices) {
    using V = std::vector<int>;
    EXPECT_EQ(glimmet::candidate_indices(std::nullopt), V({0, 1, 2, 3}));
    EXPECT_EQ(glimmet::candidate_indices(2), V({2, 0, 1, 3}));
    EXPECT_EQ(glimmet::candidate_indices(7), V({7, 0, 1, 2, 3}));
}

TEST(CaptureOrder, DefaultsOfANewThread) {
    CameraVisionThread t;
    EXPECT_DOUBLE_EQ(t.vision_interval(), 2.0);
    EXPECT_FALSE(t.cam_index_open().has_value());
    EXPECT_EQ(t.resolution(), std::make_pair(0, 0));
    EXPECT_EQ(t.take_preview(0).second, 0);
    EXPECT_TRUE(t.take_preview(0).first.isNull());
    EXPECT_TRUE(t.encode_latest().isEmpty());
    EXPECT_TRUE(t.latest_raw().empty());
    EXPECT_EQ(CameraVisionThread::PREVIEW_W, 640);
    EXPECT_EQ(CameraVisionThread::VISION_W, 1024);
    EXPECT_EQ(CameraVisionThread::TARGET_FPS, 30);
}

TEST_F(Capture, NoCameraTriesEveryPairThreeTimesWithBackOffsThenReportsTheError) {
    zuvo::test::LogCapture logs;
    make(0.5, 2).start_capture();
    ASSERT_TRUE(finished());
    EXPECT_EQ(ev.all(), QStringList({"state:connecting", "state:reconnecting", "state:reconnecting", "error:" + NO_CAMERA}));
    const auto a = cam.attempts();
    ASSERT_EQ(a.size(), 3u * 12u);
    // Index 2 first, then 0, 1, 3; each through Media Foundation, DirectShow, then the automatic choice.
    const int order[] = {2, 0, 1, 3};
    const CaptureBackend backends[] = {CaptureBackend::MediaFoundation, CaptureBackend::DirectShow, CaptureBackend::Any};
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(a[i].index, order[i / 3]) << i;
        EXPECT_EQ(a[i].backend, backends[i % 3]) << i;
    }
    EXPECT_NEAR(a[12].at - a[11].at, 1.0, 0.051);
    EXPECT_NEAR(a[24].at - a[23].at, 2.0, 0.051);
    EXPECT_FALSE(logs.contains("Camera released")) << "the error path ends without it";
}

TEST_F(Capture, StopDuringABackOffEndsItWithinAStep) {
    zuvo::test::LogCapture logs;
    clock.set_scale(1);  // a back-off lasts long enough in real time for the test to step in
    make().start_capture();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return ev.count("state:reconnecting") == 1; }));
    // Read after the request: read before it, a test thread held up in between would count
    // steps the capture thread took before the stop.
    t->request_stop();
    const double stop_at = clock.monotonic();
    ASSERT_TRUE(finished());
    EXPECT_LE(clock.monotonic() - stop_at, 0.11);
    EXPECT_EQ(ev.all(), QStringList({"state:connecting", "state:reconnecting"}));
    EXPECT_TRUE(logs.contains("[CameraVision] Camera released"));
}

TEST_F(Capture, OpensTheFirstPairThatGivesAFrameAndAsksForTheSettings) {
    FakeCameraScript s;
    s.only_backend = CaptureBackend::DirectShow;
    s.failing_reads = {0, 1, 2};
    cam.script(1, s);
    zuvo::test::LogCapture logs;
    make().start_capture();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return ev.count("state:live") == 1; }));
    EXPECT_EQ(t->cam_index_open(), 1);
    EXPECT_TRUE(logs.contains("[CameraVision] Camera opened: index 1"));
    const auto st = cam.settings();
    ASSERT_GE(st.size(), 5u);
    using P = zuvo::platform::CameraProperty;
    EXPECT_EQ(st[0].property, P::Fourcc);
    EXPECT_EQ(st[0].value, zuvo::platform::fourcc("MJPG"));
    EXPECT_EQ(st[1].property, P::FrameWidth);
    EXPECT_EQ(st[1].value, 1280);
    EXPECT_EQ(st[2].property, P::FrameHeight);
    EXPECT_EQ(st[2].value, 720);
    EXPECT_EQ(st[3].property, P::Fps);
    EXPECT_EQ(st[3].value, 30);
    EXPECT_EQ(st[4].property, P::BufferSize);
    EXPECT_EQ(st[4].value, 1);
}

TEST_F(Capture, PreviewAndModelSizes) {
    struct Case {
        QSize camera, preview, model;
    };
    const Case cases[] = {{{1280, 720}, {640, 360}, {1024, 576}},
                          {{1920, 1080}, {640, 360}, {1024, 576}},
                          {{320, 240}, {320, 240}, {320, 240}},
                          {{1024, 100}, {640, 62}, {1024, 100}},
                          {{1025, 100}, {640, 62}, {1024, 99}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera.width());
        FakeCameraScript s;
        s.frames = {FakeCamera::generated_frame(c.camera, 0), FakeCamera::generated_frame(c.camera, 1)};
        cam.script(0, s);
        make().start_capture();
        QImage preview;
        ASSERT_TRUE(zuvo::test::wait_until([&] {
            preview = t->take_preview(0).first;
            return !preview.isNull();
        }));
        EXPECT_EQ(preview.size(), c.preview);
        EXPECT_EQ(preview.format(), QImage::Format_RGB888);
        EXPECT_EQ(t->resolution(), std::make_pair(c.camera.width(), c.camera.height()));
        EXPECT_EQ(decode(t->encode_latest()).size(), c.model);
        t->stop_capture(5000);
    }
}

TEST_F(Capture, MirrorsOnlyThePreviewAndHandsEachPreviewOverOnce) {
    FakeCameraScript s;
    s.frames = {FakeCamera::generated_frame(QSize(320, 240), 0)};
    s.opens = {true, false};
    s.stall_after = 2;  // the test read and one stored frame, then the camera stalls for good
    cam.script(0, s);
    make().start_capture();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !t->take_preview(0).first.isNull(); }));
    const auto [img, seq] = t->take_preview(0);
    EXPECT_EQ(seq, 1);
    EXPECT_TRUE(t->take_preview(seq).first.isNull());
    EXPECT_EQ(t->take_preview(seq).second, seq);
    // Generated frames: blue rises with x. Mirrored, the preview's left edge is the frame's right.
    EXPECT_EQ(qBlue(img.pixel(0, 10)), 319 & 0xff);
    EXPECT_EQ(qBlue(img.pixel(319, 10)), 0);
    const auto raw = t->latest_raw();
    EXPECT_EQ(uchar(raw.bgr[0]), 0) << "the full frame is never mirrored";
    const QImage model = decode(t->encode_latest());
    EXPECT_LT(qBlue(model.pixel(2, 10)), 40);
    EXPECT_GT(qBlue(model.pixel(250, 10)), 230);
    // A copy: later frames do not change it.
    const QByteArray before = raw.bgr;
    EXPECT_EQ(t->latest_raw().bgr, before);
}

TEST_F(Capture, StallOfTwentyBadReadsReopensTheCamera) {
    FakeCameraScript s;
    s.size = QSize(160, 120);
    s.stall_after = 40;
    cam.script(0, s);
    zuvo::test::LogCapture logs;
    make().start_capture();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return ev.count("state:live") == 2; }));
    EXPECT_EQ(ev.all().mid(0, 4), QStringList({"state:connecting", "state:live", "state:reconnecting", "state:live"}));
    EXPECT_TRUE(logs.contains("[CameraVision] Frames ruk gaye — camera dobara khol rahi hoon"));
    // First device: 40 good reads, then exactly 20 failing ones.
    t->request_stop();
    ASSERT_TRUE(finished());
    EXPECT_EQ(cam.open_devices(), 0);
    EXPECT_GE(cam.reads(0), 60);
}

TEST_F(Capture, SlowFailingReadsEndTheLoopAfterThreeSeconds) {
    FakeCameraScript s;
    s.size = QSize(160, 120);
    s.opens = {true, false};
    s.stall_after = 13;
    s.read_delay_s = 0.5;
    cam.script(0, s);
    make().start_capture();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return ev.count("state:reconnecting") >= 1; }));
    t->request_stop();
    ASSERT_TRUE(finished());
    // The test read and 12 good ones, then failing reads of 0.5 s (and 30 ms pauses): the 6th
    // ends 3.15 s after the last good frame, long before twenty.
    EXPECT_EQ(cam.reads(0), 13 + 6);
}

TEST_F(Capture, AutoVisionSendsTheFirstFrameAtOnceThenAtItsPace) {
    FakeCameraScript s;
    s.size = QSize(320, 240);
    cam.script(0, s);
    make(0.5).set_auto_vision(true);
    t->start_capture();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return ev.count("frame") >= 3; }));
    t->request_stop();
    ASSERT_TRUE(finished());
    QMutexLocker l(&m);
    ASSERT_GE(sent_at.size(), 3u);
    for (size_t i = 1; i < sent_at.size(); ++i) {
        EXPECT_GE(sent_at[i] - sent_at[i - 1], 2.0 - 1e-9);
        EXPECT_LT(sent_at[i] - sent_at[i - 1], 2.0 + 1.0 / 30 + 1e-6);
    }
    EXPECT_EQ(decode(last_b64).size(), QSize(1024, 576)) << "the generated camera gives the 1280 × 720 asked for";
    EXPECT_NEAR(t->fps(), 30.0, 1.0);
}

TEST_F(Capture, ErrorsInsideTheLoopAreReportedNotFatal) {
    struct Throwing : zuvo::platform::CameraSystem {
        struct Dev : zuvo::platform::CameraDevice {
            bool is_opened() override { return true; }
            bool read(zuvo::platform::CameraFrame& f) override {
                if (++n > 1) throw std::runtime_error("decoder broke");
                f = FakeCamera::generated_frame(QSize(8, 8), 0);
                return true;
            }
            bool set(zuvo::platform::CameraProperty, double) override { return true; }
            double get(zuvo::platform::CameraProperty) override { return 0; }
            void release() override {}
            int n = 0;
        };
        bool available() override { return true; }
        QString backend_name() const override { return "throwing"; }
        std::unique_ptr<zuvo::platform::CameraDevice> open(int, CaptureBackend) override {
            return std::make_unique<Dev>();
        }
        std::unique_ptr<zuvo::platform::CameraDevice> open_file(const QString&) override { return nullptr; }
    } throwing;
    zuvo::platform::set_cameras(&throwing);
    zuvo::test::LogCapture logs;
    make().start_capture();
    ASSERT_TRUE(finished());
    EXPECT_EQ(ev.all(), QStringList({"state:connecting", "state:live", "error:Camera error: decoder broke"}));
    EXPECT_TRUE(logs.contains("[CameraVision] capture error: decoder broke"));
}

TEST_F(Capture, AFailingOrThrowingEncoderGivesAnEmptyText) {
    CameraVisionThread th;
    const auto frame = FakeCamera::generated_frame(QSize(64, 48), 0);
    EXPECT_FALSE(th._frame_to_b64(frame).isEmpty());
    glimmet::set_jpeg_encoder([](const glimmet::Frame&, int, QByteArray&) -> bool { throw std::runtime_error("x"); });
    EXPECT_TRUE(th._frame_to_b64(frame).isEmpty());
    glimmet::set_jpeg_encoder([](const glimmet::Frame&, int, QByteArray&) { return false; });
    EXPECT_TRUE(th._frame_to_b64(frame).isEmpty());
    glimmet::set_jpeg_encoder({});
}

TEST_F(Capture, CaptureSingleOpensReadsAndReleasesWithoutTheLoop) {
    FakeCameraScript s;
    s.size = QSize(320, 240);
    cam.script(3, s);
    CameraVisionThread th;
    EXPECT_EQ(decode(th.capture_single()).size(), QSize(1024, 576));
    EXPECT_EQ(th.cam_index_open(), 3);
    EXPECT_FALSE(th.running_flag()) << "the run flag is put back";
    EXPECT_EQ(cam.open_devices(), 0);
    EXPECT_TRUE(th.take_preview(0).first.isNull());
}
