#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>

#include "zuvo/camera.h"
#include "zuvo/clock.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/temp_home.h"

// OpenCV's gphoto2 backend loads libgphoto2's USB port module, which leaves libusb's device lists
// behind and is unloaded before the leak check; the records then name no library unless the
// slow unwinder walked past the module's frames when they were made.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

using namespace zuvo::platform;
using zuvo::test::FakeCamera;
using zuvo::test::FakeCameraScript;

namespace {

// Mean absolute difference of two frames of one size (JPEG is lossy).
double mean_diff(const CameraFrame& a, const CameraFrame& b) {
    if (a.bgr.size() != b.bgr.size() || a.bgr.isEmpty()) return 1e9;
    double sum = 0;
    for (int i = 0; i < a.bgr.size(); ++i) sum += std::abs(int(uchar(a.bgr[i])) - int(uchar(b.bgr[i])));
    return sum / a.bgr.size();
}

class CameraClock : public zuvo::Clock {
public:
    double monotonic() const override { return now; }
    void sleep(double s) override { now += s; }
    double now = 50.0;
};

}  // namespace

TEST(Camera, FrameConversions) {
    const CameraFrame f = FakeCamera::generated_frame(QSize(4, 2), 0);
    ASSERT_FALSE(f.empty());
    const QImage img = f.to_image();
    ASSERT_EQ(img.format(), QImage::Format_RGB888);
    // Pixel (3, 1): blue 3, green 1, red 200.
    EXPECT_EQ(img.pixel(3, 1), qRgb(200, 1, 3));
    EXPECT_EQ(f.to_image(true).pixel(0, 1), qRgb(200, 1, 3));  // mirrored
    const CameraFrame back = CameraFrame::from_image(img);
    EXPECT_EQ(back.width, 4);
    EXPECT_EQ(back.bgr, f.bgr);
    EXPECT_TRUE(CameraFrame().empty());
    EXPECT_TRUE(CameraFrame().to_image().isNull());
    EXPECT_EQ(fourcc("MJPG"), double(0x47504A4D));
}

class CameraOpenCvTest : public zuvo::test::HomeTest {};

// The real capture library: no camera here answers honestly; a video file plays as one.
TEST_F(CameraOpenCvTest, OpensFilesAndAnswersHonestlyWithoutACamera) {
    const auto cams = make_opencv_cameras();
    ASSERT_TRUE(cams->available()) << cams->backend_name().toStdString();
    EXPECT_TRUE(cams->backend_name().startsWith(QStringLiteral("OpenCV 4")));

    if (!QFile::exists(QStringLiteral("/dev/video0"))) {
        for (const CaptureBackend b : {CaptureBackend::Any, CaptureBackend::DirectShow, CaptureBackend::V4L2}) {
            auto dev = cams->open(0, b);
            EXPECT_FALSE(dev->is_opened());
            CameraFrame f;
            EXPECT_FALSE(dev->read(f));
            EXPECT_TRUE(f.empty());
        }
    }

    std::vector<CameraFrame> frames;
    for (int n = 0; n < 8; ++n) frames.push_back(FakeCamera::generated_frame(QSize(160, 120), n * 20));
    const QString avi = home().file(QStringLiteral("clip.avi"));
    QString error;
    ASSERT_TRUE(zuvo::test::write_mjpg_avi(avi, frames, 15, &error)) << error.toStdString();

    auto dev = cams->open_file(avi);
    ASSERT_TRUE(dev->is_opened());
    EXPECT_EQ(dev->get(CameraProperty::FrameWidth), 160);
    EXPECT_EQ(dev->get(CameraProperty::FrameHeight), 120);
    EXPECT_EQ(dev->get(CameraProperty::Fourcc), fourcc("MJPG"));
    for (int n = 0; n < 8; ++n) {
        CameraFrame f;
        ASSERT_TRUE(dev->read(f)) << n;
        ASSERT_EQ(f.width, 160);
        ASSERT_EQ(f.height, 120);
        EXPECT_LT(mean_diff(f, frames[size_t(n)]), 8.0) << n;
    }
    CameraFrame end;
    EXPECT_FALSE(dev->read(end));  // the video ran out
    dev->release();
    EXPECT_FALSE(dev->is_opened());
    EXPECT_FALSE(dev->read(end));

    EXPECT_EQ(zuvo::test::read_video(avi).size(), 8u);
    EXPECT_FALSE(cams->open_file(home().file(QStringLiteral("missing.avi")))->is_opened());
}

namespace {

bool mapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

bool no_child_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace

// Whether the cameras can be used is answered by a child process: the loaded backend's own
// answer, with none of OpenCV's video stack mapped here for it, and no child left behind.
TEST(CameraCheck, AnswersAsTheLoadedBackendWithoutMappingIt) {
    if (mapped("libzuvo_camera_opencv")) GTEST_SKIP() << "the backend was loaded by an earlier test";
    FakeCamera fake;
    fake.set_available(false);
    start_camera_check();
    set_cameras(&fake);  // installed meanwhile: its answer, and the started check is reaped
    EXPECT_FALSE(cameras_available());
    EXPECT_TRUE(no_child_left());
    set_cameras(nullptr);

    start_camera_check();
    const bool early = cameras_available();
    const bool asked = cameras_available();  // not started beforehand: started and taken at once
    EXPECT_TRUE(no_child_left());
    EXPECT_FALSE(mapped("libzuvo_camera_opencv"));  // (this test program links OpenCV's video library itself)
    EXPECT_TRUE(early) << "this build has the OpenCV backend beside the platform library";
    EXPECT_EQ(asked, early);
    EXPECT_EQ(cameras().available(), early);  // loads it here
    start_camera_check();                     // nothing to check once it is loaded
    EXPECT_TRUE(no_child_left());
    EXPECT_EQ(cameras_available(), early);
}

// A library the backend needs, found but without the symbol versions it asks for (here Qt's
// core library, first on the child's library path): the check says no, as a load here would.
TEST(CameraCheck, ALibraryWithoutTheNeededVersionsIsNotUsable) {
    if (mapped("libzuvo_camera_opencv")) GTEST_SKIP() << "the backend was loaded by an earlier test";
    const QByteArray kept = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", ZUVO_FAKE_QT_DIR);  // read by the child's loader only
    const bool answer = cameras_available();
    if (kept.isNull()) qunsetenv("LD_LIBRARY_PATH");
    else qputenv("LD_LIBRARY_PATH", kept);
    EXPECT_FALSE(answer);
    EXPECT_FALSE(mapped("libzuvo_camera_opencv"));
    EXPECT_TRUE(no_child_left());
    EXPECT_TRUE(cameras_available()) << "with the real library path again";
}

TEST(CameraFake, ScriptedOpensReadsStallsAndDelays) {
    CameraClock clock;
    zuvo::set_clock(&clock);
    FakeCamera cam;
    FakeCameraScript s;
    s.opens = {false, false, true};
    s.failing_reads = {1};
    s.stall_after = 4;
    s.read_delay_s = 0.5;
    s.size = QSize(64, 48);
    cam.script(0, s);
    FakeCameraScript dshow_only;
    dshow_only.only_backend = CaptureBackend::DirectShow;
    cam.script(2, dshow_only);
    set_cameras(&cam);

    EXPECT_FALSE(cameras().open(0)->is_opened());
    EXPECT_FALSE(cameras().open(1)->is_opened());  // no camera at 1
    EXPECT_FALSE(cameras().open(0)->is_opened());
    clock.now = 60.0;
    auto dev = cameras().open(0, CaptureBackend::MediaFoundation);
    ASSERT_TRUE(dev->is_opened());
    EXPECT_EQ(cam.open_devices(), 1);

    EXPECT_TRUE(dev->set(CameraProperty::FrameWidth, 32));
    EXPECT_TRUE(dev->set(CameraProperty::FrameHeight, 24));
    CameraFrame f;
    EXPECT_TRUE(dev->read(f));
    EXPECT_EQ(f.width, 32);
    EXPECT_DOUBLE_EQ(clock.now, 60.5);  // the read took its delay on the clock
    EXPECT_FALSE(dev->read(f));          // read 1 fails
    EXPECT_TRUE(f.empty());
    EXPECT_TRUE(dev->read(f));
    EXPECT_EQ(f.bgr, FakeCamera::generated_frame(QSize(32, 24), 1).bgr);  // the next frame, not a repeat
    EXPECT_TRUE(dev->read(f));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(dev->read(f));  // stalled after 4 reads
    EXPECT_EQ(cam.reads(0), 7);
    dev.reset();
    EXPECT_EQ(cam.open_devices(), 0);
    EXPECT_EQ(cam.releases(), 1);

    EXPECT_FALSE(cam.open(2, CaptureBackend::Any)->is_opened());
    EXPECT_TRUE(cam.open(2, CaptureBackend::DirectShow)->is_opened());

    const auto attempts = cam.attempts();
    ASSERT_EQ(attempts.size(), 6u);
    EXPECT_FALSE(attempts[0].opened);
    EXPECT_EQ(attempts[1].index, 1);
    EXPECT_TRUE(attempts[3].opened);
    EXPECT_DOUBLE_EQ(attempts[3].at, 60.0);
    EXPECT_EQ(attempts[3].backend, CaptureBackend::MediaFoundation);
    const auto settings = cam.settings();
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[1].property, CameraProperty::FrameHeight);
    EXPECT_EQ(settings[1].value, 24);

    cam.set_available(false);
    EXPECT_FALSE(cam.available());
    EXPECT_FALSE(cam.open(2, CaptureBackend::DirectShow)->is_opened());
    set_cameras(nullptr);
    zuvo::set_clock(nullptr);
}

class CameraFakeFileTest : public zuvo::test::HomeTest {};

TEST_F(CameraFakeFileTest, PlaysFramesOfARecordedVideo) {
    std::vector<CameraFrame> frames;
    for (int n = 0; n < 3; ++n) frames.push_back(FakeCamera::generated_frame(QSize(96, 64), n * 40));
    const QString avi = home().file(QStringLiteral("face.avi"));
    ASSERT_TRUE(zuvo::test::write_mjpg_avi(avi, frames));
    FakeCamera cam;
    FakeCameraScript s;
    s.frames = zuvo::test::read_video(avi);
    ASSERT_EQ(s.frames.size(), 3u);
    cam.script(0, s);
    auto dev = cam.open(0, CaptureBackend::Any);
    CameraFrame f;
    for (int n = 0; n < 4; ++n) {  // loops back to the first frame
        ASSERT_TRUE(dev->read(f));
        EXPECT_LT(mean_diff(f, frames[size_t(n % 3)]), 8.0) << n;
    }
    EXPECT_EQ(dev->get(CameraProperty::FrameWidth), 96);
}
