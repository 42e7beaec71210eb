// Snapshots in Pictures/ZUVO Camera of a temporary HOME: unmirrored, at the camera's size, never
// overwriting one of the same second.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "fixture.h"
#include "glimmet/manager.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using glimmet::vision::CameraVisionManager;
using zuvo::test::wait_until;

namespace {

class Snapshot : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::test::FakeCameraScript s;
        s.frames = {zuvo::test::FakeCamera::generated_frame(QSize(800, 600), 0)};
        cam.script(0, s);
        zuvo::platform::set_cameras(&cam);
        mgr = std::make_unique<CameraVisionManager>();
        QObject::connect(mgr.get(), &CameraVisionManager::sig_snapshot, [this](const QString& p) { signalled << p; });
    }
    void TearDown() override {
        mgr->shutdown();
        mgr.reset();
        glimmet::set_jpeg_encoder({});
        zuvo::platform::set_cameras(nullptr);
        HomeTest::TearDown();
    }
    void start() {
        mgr->start();  // mirrored preview by default
        ASSERT_TRUE(wait_until([&] { return !mgr->grab_b64().isEmpty(); }));
    }
    QString folder() const { return QDir::homePath() + "/Pictures/ZUVO Camera"; }

    camtest::ScaledClock clock{1, 1706711101.0};  // one fixed second of wall time
    camtest::ClockScope scope{&clock};
    zuvo::test::FakeCamera cam;
    std::unique_ptr<CameraVisionManager> mgr;
    QStringList signalled;
};

}  // namespace

TEST_F(Snapshot, WhileOffNothingIsSavedOrSignalled) {
    EXPECT_TRUE(mgr->snapshot().isEmpty());
    EXPECT_TRUE(signalled.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(Snapshot, SavesTheFullUnmirroredFrameAndNumbersSnapshotsOfOneSecond) {
    start();
    const QString first = mgr->snapshot();
    const QString second = mgr->snapshot();
    const QString third = mgr->snapshot();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(QFileInfo(first).absolutePath(), folder());
    EXPECT_TRUE(QRegularExpression("^cam_\\d{8}_\\d{6}\\.jpg$").match(QFileInfo(first).fileName()).hasMatch());
    EXPECT_EQ(second, first.chopped(4) + "_2.jpg");
    EXPECT_EQ(third, first.chopped(4) + "_3.jpg");
    EXPECT_EQ(signalled, QStringList({first, second, third}));
    const QImage img(first);
    ASSERT_EQ(img.size(), QSize(800, 600));
    EXPECT_LT(qBlue(img.pixel(2, 5)), 30) << "left stays left";
    EXPECT_GT(qBlue(img.pixel(250, 5)), 225);
}

TEST_F(Snapshot, EncoderFailuresGiveAnEmptyResult) {
    start();
    zuvo::test::LogCapture logs;
    glimmet::set_jpeg_encoder([](const glimmet::Frame&, int, QByteArray&) { return false; });
    EXPECT_TRUE(mgr->snapshot().isEmpty());
    EXPECT_TRUE(logs.lines().isEmpty()) << "a refusing encoder is silent";
    glimmet::set_jpeg_encoder([](const glimmet::Frame&, int q, QByteArray&) -> bool {
        throw std::runtime_error("encoder broke at " + std::to_string(q));
    });
    EXPECT_TRUE(mgr->snapshot().isEmpty());
    EXPECT_EQ(logs.lines(), QStringList({"[CameraVision] snapshot error: encoder broke at 92"}));
    EXPECT_TRUE(signalled.isEmpty());
}

TEST_F(Snapshot, AnUnwritableFolderIsASnapshotError) {
    start();
    home().write("Pictures", "a file where the folder should be");
    zuvo::test::LogCapture logs;
    EXPECT_TRUE(mgr->snapshot().isEmpty());
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines()[0].startsWith("[CameraVision] snapshot error: "));
}
