// Camera vision and the splash painted on a real X display (xvfb-run): the camera panel fed by
// OpenCV reading an MJPG AVI as the camera, one snapshot of it, and the splash mid-progress.
// The renders and the snapshot are kept in the build folder's artifacts/. Skips without a display.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "dawnsheet/splash.h"
#include "glimmet/manager.h"
#include "glimmet/panel.h"
#include "zuvo_test/both_ways.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

// Every frame again with nothing kept (ZUVO_NO_KEPT=1): the same pixels.
ZUVO_TEST_PAINT_BOTH_WAYS();

using zuvo::test::wait_until;

namespace {

QString artifacts() {
    const QString dir = QCoreApplication::applicationDirPath() + "/../artifacts";
    QDir().mkpath(dir);
    return dir;
}

// Camera 0 is a video file played through the OpenCV backend; no other index opens.
class VideoCameras : public zuvo::platform::CameraSystem {
public:
    explicit VideoCameras(QString path) : path_(std::move(path)), real_(zuvo::platform::make_opencv_cameras()) {}
    bool available() override { return real_->available(); }
    QString backend_name() const override { return real_->backend_name(); }
    std::unique_ptr<zuvo::platform::CameraDevice> open(int index, zuvo::platform::CaptureBackend b) override {
        if (index != 0) return real_->open_file(QStringLiteral("/nonexistent.avi"));
        (void)b;
        return real_->open_file(path_);
    }
    std::unique_ptr<zuvo::platform::CameraDevice> open_file(const QString& p) override { return real_->open_file(p); }

private:
    QString path_;
    std::unique_ptr<zuvo::platform::CameraSystem> real_;
};

class Visual : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    }
};

}  // namespace

TEST_F(Visual, CameraPanelFedByAVideoFileAndItsSnapshot) {
    QTemporaryDir dir;
    const QString avi = dir.filePath("camera.avi");
    std::vector<zuvo::platform::CameraFrame> frames;
    for (int n = 0; n < 60; ++n) frames.push_back(zuvo::test::FakeCamera::generated_frame(QSize(640, 480), n * 3));
    QString err;
    ASSERT_TRUE(zuvo::test::write_mjpg_avi(avi, frames, 30, &err)) << err.toStdString();
    VideoCameras cams(avi);
    ASSERT_TRUE(cams.available()) << cams.backend_name().toStdString();
    zuvo::platform::set_cameras(&cams);

    glimmet::vision::CameraVisionManager mgr;
    mgr.set_auto_vision(false);
    // On a dark page, as in the main window's media page.
    QWidget page;
    page.setObjectName("page");
    page.setAttribute(Qt::WA_StyledBackground);
    page.setStyleSheet("QWidget#page{background:#07060A;}");
    auto* lay = new QVBoxLayout(&page);
    lay->setContentsMargins(16, 16, 16, 16);
    auto* panel_ptr = new glimmet::CameraVisionPanel(&mgr);
    glimmet::CameraVisionPanel& panel = *panel_ptr;
    lay->addWidget(panel_ptr);
    page.resize(672, 700);
    page.show();
    panel._start_btn->click();
    ASSERT_TRUE(wait_until([&] { return panel._view->_state == "live" && !panel._view->_img.isNull(); }, 15000));
    ASSERT_TRUE(wait_until([&] { return panel._st_res.val->text() == "640×480"; }, 5000));
    wait_until([] { return false; }, 300);
    const QImage shot = page.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    shot.save(artifacts() + "/camera_panel.png");
    const QRect view(panel._view->mapTo(&page, QPoint(0, 0)), panel._view->size());
    const QColor mid = shot.pixelColor(view.center());
    EXPECT_NEAR(mid.red(), 200, 30) << "the video's frame fills the card";
    EXPECT_EQ(panel._start_btn->text(), "  Stop camera");
    EXPECT_TRUE(panel._snap_btn->isEnabled());

    panel._snap_btn->click();
    const QStringList saved = QDir(QDir::homePath() + "/Pictures/ZUVO Camera").entryList({"cam_*.jpg"});
    ASSERT_EQ(saved.size(), 1);
    const QString path = QDir::homePath() + "/Pictures/ZUVO Camera/" + saved[0];
    const QImage snap(path);
    EXPECT_EQ(snap.size(), QSize(640, 480));
    QFile::remove(artifacts() + "/camera_snapshot.jpg");
    QFile::copy(path, artifacts() + "/camera_snapshot.jpg");
    EXPECT_EQ(panel._view->_toast, "Photo save hui — Pictures/ZUVO Camera");
    mgr.shutdown();
    zuvo::platform::set_cameras(nullptr);
}

TEST_F(Visual, SplashMidProgress) {
    dawnsheet::splash::Dawnsheet s(1280);
    s.show();
    s.set_progress(55);
    for (int i = 0; i < 200; ++i) s._tick();
    ASSERT_GE(s.progress(), 55);
    wait_until([] { return false; }, 200);
    const QImage shot = s.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    shot.save(artifacts() + "/splash.png");
    const double k = s._s;
    const QColor fill = shot.pixelColor(int(1100 * k), int(614 * k));
    EXPECT_GT(fill.red(), 200) << "the bar is filled at 1100";
    EXPECT_LT(fill.green(), 130);
    const QColor rest = shot.pixelColor(int(1450 * k), int(614 * k));
    EXPECT_LT(rest.red(), 160) << "and not at 1450";
    EXPECT_GT(s._glow[3], 0.95) << "the fourth tile (54 %) is lit";
    EXPECT_LT(s._glow[4], 0.05) << "the fifth (70 %) is not";
}
