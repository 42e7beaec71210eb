#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "coder_fixture.h"
#include "scribbard/overlay.h"
#include "scribbard/panel.h"
#include "zuvo_test/wait.h"

using namespace scribbard;
using namespace scribbard::test;
using zuvo::test::wait_until;

namespace {

class Overlay : public CoderTest {
protected:
    void SetUp() override {
        CoderTest::SetUp();
        scenario(Json::array({Json::array({Json{{"event", {{"type", "started"}}}}, Json{{"hang", true}}})}));
    }
    static void fast(ZuvoCoderOverlay& o) {
        o.panel()->engine()->timing.tail_ms = 15;
        o.panel()->engine()->timing.stop_wait_ms = 300;
    }
};

}  // namespace

TEST_F(Overlay, SetUpAndFitting) {
    QWidget window;
    window.setGeometry(100, 50, 1200, 800);
    QWidget* inner = new QWidget(&window);
    ZuvoCoderOverlay o(inner);
    fast(o);
    EXPECT_TRUE(o.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(o.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(o.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(o.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(o.isModal());
    EXPECT_FALSE(o.isVisible());
    EXPECT_EQ(o.layout()->contentsMargins(), QMargins(10, 10, 10, 10));

    window.show();
    o.show_panel("t", out_);
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(o.geometry(), QRect(100, 90, 1200, 760));  // follows the top-level window
    EXPECT_TRUE(o.panel()->engine()->is_running());

    window.resize(1000, 600);
    EXPECT_TRUE(wait_until([&] { return o.geometry() == QRect(100, 90, 1000, 560); }));
    window.move(300, 200);
    // (the offscreen platform may add a small frame offset to the window's own position)
    EXPECT_TRUE(wait_until([&] { return window.geometry().x() >= 300 && o.geometry() == window.geometry().adjusted(0, 40, 0, 0); }));

    o.hide_panel();
    EXPECT_FALSE(o.isVisible());
    EXPECT_FALSE(o.panel()->engine()->is_running());
    window.resize(900, 500);
    QTest::qWait(30);
    EXPECT_EQ(o.geometry().size(), QSize(1000, 560));  // hidden: no refit
}

TEST_F(Overlay, WithoutParent) {
    ZuvoCoderOverlay o;
    fast(o);
    o.setGeometry(10, 20, 800, 600);
    o.show_panel("t", out_);
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(o.geometry(), QRect(10, 20, 800, 600));
    EXPECT_TRUE(o.panel()->engine()->is_running());
    o.hide_panel();
}

TEST_F(Overlay, EscapeAndStopHide) {
    QWidget window;
    window.setGeometry(0, 0, 800, 600);
    window.show();
    ZuvoCoderOverlay o(&window);
    fast(o);
    o.show_panel("t", out_);
    QTest::keyClick(&o, Qt::Key_Escape);
    EXPECT_FALSE(o.isVisible());
    EXPECT_FALSE(o.panel()->engine()->is_running());

    o.show_panel("t", out_);
    EXPECT_TRUE(o.panel()->engine()->is_running());
    QTest::mouseClick(o.panel()->findChild<QPushButton*>("zc_stop"), Qt::LeftButton);
    EXPECT_FALSE(o.isVisible());
    EXPECT_FALSE(o.panel()->engine()->is_running());
}

TEST_F(Overlay, ForwardsTheEndAndStaysVisible) {
    scenario(Json::array({Json::array({Json{{"write", "i.html"}}, Json{{"event", {{"type", "done"}, {"summary", "S1"}}}}})}));
    QWidget window;
    window.setGeometry(0, 0, 800, 600);
    window.show();
    ZuvoCoderOverlay o(&window);
    fast(o);
    QSignalSpy done(&o, &ZuvoCoderOverlay::sig_done);
    QSignalSpy err(&o, &ZuvoCoderOverlay::sig_error);
    o.show_panel("t", out_);
    ASSERT_TRUE(wait_until([&] { return done.count() == 1; }, 15000));
    EXPECT_EQ(done[0][0].toString(), "S1");
    EXPECT_TRUE(o.isVisible());

    QFile::remove(module_ + "/zuvo_coder/dist/cli.js");
    ZuvoCoderOverlay bare(&window);
    QSignalSpy bare_err(&bare, &ZuvoCoderOverlay::sig_error);
    bare.show_panel("t", out_);
    ASSERT_EQ(bare_err.count(), 1);
    EXPECT_TRUE(bare_err[0][0].toString().startsWith("ZUVO Coder build nahi mili!"));
    EXPECT_EQ(err.count(), 0);
}

TEST_F(Overlay, PaintsItsBackdrop) {
    ZuvoCoderOverlay o;
    o.resize(400, 300);
    QImage img(o.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    o.render(&img);
    const QColor c = img.pixelColor(3, 3);  // inside the 10 px margin
    EXPECT_EQ(c.alpha(), 230);
    EXPECT_NEAR(c.red(), 2, 1);
    EXPECT_NEAR(c.green(), 8, 1);
    EXPECT_NEAR(c.blue(), 20, 1);
}

// The panel is made when first asked for or shown, and then works and paints as one made with
// the overlay.
TEST_F(Overlay, ThePanelIsMadeWhenFirstNeeded) {
    QWidget window;
    window.setGeometry(0, 0, 800, 600);
    window.show();
    ZuvoCoderOverlay early(&window);
    ASSERT_NE(early.panel(), nullptr);
    ZuvoCoderOverlay late(&window);
    EXPECT_EQ(late.findChild<ZuvoCoderPanel*>(), nullptr);
    late.hide_panel();  // nothing to stop yet
    EXPECT_FALSE(late.isVisible());
    EXPECT_EQ(late.findChild<ZuvoCoderPanel*>(), nullptr);

    for (ZuvoCoderOverlay* o : {&early, &late}) {
        o->setGeometry(0, 40, 800, 560);
        o->show();
    }
    ZuvoCoderPanel* made = late.findChild<ZuvoCoderPanel*>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(late.panel(), made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(late.layout()->indexOf(made), 0);
    auto paint = [](ZuvoCoderOverlay& o) {
        QImage img(o.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        o.render(&img);
        return img;
    };
    EXPECT_EQ(made->geometry(), early.panel()->geometry());
    EXPECT_EQ(paint(late), paint(early));

    fast(late);
    QSignalSpy err(&late, &ZuvoCoderOverlay::sig_error);
    late.show_panel("t", out_);
    EXPECT_TRUE(late.panel()->engine()->is_running());
    QTest::mouseClick(made->findChild<QPushButton*>("zc_stop"), Qt::LeftButton);
    EXPECT_FALSE(late.isVisible());
    EXPECT_FALSE(late.panel()->engine()->is_running());
    EXPECT_EQ(err.count(), 0);
}
