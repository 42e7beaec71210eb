// A screenshot of the real X display (xvfb-run): the screen tool's first method writes a PNG
// of the primary screen with what is painted on it.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include "trevix/module.h"
#include "trevix/vision.h"
#include "zuvo_test/wait.h"

TEST(TrevixScreen, GrabsThePrimaryScreenOfTheDisplay) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X display";
    QTemporaryDir root;
    trevix::init_module(root.path());
    trevix::opencv_ok();
    QWidget w;
    w.setStyleSheet("background: #ff0000;");
    w.setGeometry(0, 0, 300, 200);
    w.setWindowFlags(Qt::FramelessWindowHint);
    w.show();
    zuvo::test::wait_until([] { return false; }, 800);
    const auto path = trevix::ScreenCapture::capture();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->startsWith(trevix::CAM_DIR() + "/screen_"));
    const QImage shot(*path);
    EXPECT_EQ(shot.size(), QGuiApplication::primaryScreen()->geometry().size());
    const QColor c = shot.pixelColor(150, 100);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
}
