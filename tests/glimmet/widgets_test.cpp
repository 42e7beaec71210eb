// The kit binding and its fallbacks, the toggle switch, the camera view with its heads-up display
// and the panel, offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "glimmet/camera_view.h"
#include "glimmet/kit.h"
#include "glimmet/manager.h"
#include "glimmet/panel.h"
#include "glimmet/toggle_switch.h"
#include "zuvo_test/wait.h"

using namespace glimmet;
using zuvo::test::wait_until;

namespace {

// Binds the fallbacks for one test and the build's own set afterwards.
struct FallbackScope {
    FallbackScope() { bind_kit(fallback_kit); }
    ~FallbackScope() { bind_kit(skelda_kit); }
};

QImage render(QWidget& w) {
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

}  // namespace

TEST(Kit, TheBuildOptionPicksTheSetAndTheBindingIsAllOrNothing) {
    bind_kit(skelda_kit);
    EXPECT_EQ(HAS_SKELDA(), built_with_skelda());
    // A kit lacking one name: all six are the fallbacks.
    Kit partial = fallback_kit();
    partial.svg_icon = nullptr;
    partial.T = [](const QString&) { return QStringLiteral("#123456"); };
    EXPECT_FALSE(bind_kit([&] { return partial; }));
    EXPECT_FALSE(HAS_SKELDA());
    EXPECT_EQ(kit().T("red"), "#FF2E43");
    EXPECT_EQ(kit().T("dim"), "#6C6975");
    EXPECT_FALSE(bind_kit([]() -> Kit { throw std::runtime_error("kit broke"); }));
    EXPECT_EQ(kit().T("text"), "#F4F3F6");
    bind_kit(skelda_kit);
    EXPECT_EQ(T("red"), QColor("#FF2E43")) << "the same red either way";
}

TEST(Kit, SetUpSetsTheOpenCvDefaultOnlyWhenUnset) {
    qunsetenv("OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS");
    setup_module();
    EXPECT_EQ(qgetenv("OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS"), "0");
    qputenv("OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS", "1");
    setup_module();
    EXPECT_EQ(qgetenv("OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS"), "1");
}

TEST(Kit, Fallbacks) {
    FallbackScope fb;
    EXPECT_EQ(kit().F(500, 13), "font-size:13px;font-weight:500;");
    EXPECT_EQ(kit().F(600.9, 15), "font-size:15px;font-weight:600;");
    EXPECT_TRUE(kit().svg_pixmap("camera", "#FFFFFF", 22, 1.7).isNull());
    EXPECT_TRUE(kit().svg_icon("play", "#FFFFFF", 22, 1.7).isNull());
    std::unique_ptr<QPushButton> b(kit().pill("Photo lo", "image", "ghost", 42));
    EXPECT_EQ(b->text(), "Photo lo");
    EXPECT_EQ(b->height(), 42);
    EXPECT_TRUE(b->icon().isNull());
    EXPECT_TRUE(b->styleSheet().isEmpty());
    std::unique_ptr<QWidget> seg(kit().Segmented({{"slow", "Slow"}, {"normal", "Normal"}, {"fast", "Fast"}}, "normal"));
    auto* s = qobject_cast<FallbackSegmented*>(seg.get());
    ASSERT_TRUE(s);
    for (const auto& [k, btn] : s->_b) EXPECT_TRUE(btn->isEnabled()) << k.toStdString();
    QSignalSpy changed(s, SIGNAL(changed(QString)));
    kit().set_current(s, "fast");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(s->_b[0].second->isEnabled());
    EXPECT_TRUE(s->_b[1].second->isEnabled());
    EXPECT_FALSE(s->_b[2].second->isEnabled());
    kit().set_current(s, "other");
    for (const auto& [k, btn] : s->_b) EXPECT_TRUE(btn->isEnabled());
    s->_b[0].second->click();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), "slow");
}

TEST(Kit, ModuleFont) {
    EXPECT_EQ(_font(13.7).pixelSize(), 13);
    EXPECT_EQ(_font(13.7).weight(), QFont::DemiBold);
    EXPECT_EQ(_font(12, QFont::Bold).weight(), QFont::Bold);
    EXPECT_EQ(_font(12).family(), "Poppins");
}

TEST(Toggle, StatesSignalsAndTrackColour) {
    ToggleSwitch sw;
    EXPECT_EQ(sw.size(), QSize(48, 28));
    QSignalSpy spy(&sw, &ToggleSwitch::toggled);
    sw.setChecked(false, true);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(sw._anim->state(), QAbstractAnimation::Stopped);
    sw.setChecked(true);
    EXPECT_TRUE(sw.isChecked());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(sw._anim->state(), QAbstractAnimation::Running);
    EXPECT_EQ(sw._anim->duration(), 140);
    ASSERT_TRUE(wait_until([&] { return sw._pos == 1.0; }, 1000));

    QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy[0][0].toBool());
    QTest::mouseClick(&sw, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&sw, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(spy.count(), 1) << "right button, or a release outside";
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(&sw, Qt::Key(key));
    QTest::keyClick(&sw, Qt::Key_A);
    EXPECT_EQ(spy.count(), 4);
    EXPECT_TRUE(sw.isChecked());

    EXPECT_EQ(ToggleSwitch::track_color(0.5), QColor(255, 150, 161, 145));
    EXPECT_EQ(ToggleSwitch::track_color(0), QColor(255, 255, 255, 36));
    EXPECT_EQ(ToggleSwitch::track_color(1), QColor(255, 46, 67, 255));
    ToggleSwitch on(true);
    EXPECT_EQ(on._pos, 1.0);
    const QImage img = render(on);
    EXPECT_EQ(img.pixelColor(40, 6), QColor(255, 46, 67)) << "track fully red from the first paint";
    EXPECT_EQ(img.pixelColor(35, 14), QColor(255, 255, 255)) << "knob at the right";
}

TEST(View, GeometryCoverFitAndPlaceholders) {
    CameraView v;
    EXPECT_EQ(v.heightForWidth(640), 360);
    EXPECT_EQ(v.heightForWidth(481), 270);
    EXPECT_EQ(v.sizeHint(), QSize(480, 270));
    EXPECT_EQ(CameraView::cover_source(QSizeF(640, 480), QRectF(0, 0, 480, 270)), QRectF(0, 60, 640, 360));
    const QRectF wide = CameraView::cover_source(QSizeF(1280, 720), QRectF(0, 0, 480, 400));
    EXPECT_NEAR(wide.left(), 208, 1e-9);
    EXPECT_NEAR(wide.width(), 864, 1e-9);
    EXPECT_NEAR(wide.height(), 720, 1e-9);

    using P = std::pair<QString, QString>;
    EXPECT_EQ(CameraView::placeholder_texts("off", ""),
              P("Camera band hai", "Start dabao — phir ZUVO tumhe real mein dekh sakegi"));
    EXPECT_EQ(CameraView::placeholder_texts("connecting", ""),
              P("Camera shuru ho raha hai…", "Pehli baar 2-3 second lag sakte hain"));
    EXPECT_EQ(CameraView::placeholder_texts("error", ""), P("Camera nahi chala", "Dobara try karo"));
    EXPECT_EQ(CameraView::placeholder_texts("error", "no cam"), P("Camera nahi chala", "no cam"));
    EXPECT_EQ(CameraView::placeholder_texts("live", ""), P("Camera band hai", ""));
    EXPECT_EQ(CameraView::placeholder_texts("paused", ""), P("Camera band hai", ""));

    QImage frame(64, 36, QImage::Format_RGB888);
    frame.fill(QColor(0, 200, 0));
    v.set_image(frame);
    v.set_state("connecting");
    EXPECT_FALSE(v._img.isNull()) << "kept through connecting";
    v.set_state("error", "gone");
    EXPECT_TRUE(v._img.isNull());
    EXPECT_EQ(v._msg, "gone");
}

TEST(View, StatesTableAndHudFigures) {
    const auto& rows = CameraView::STATES();
    ASSERT_EQ(rows.size(), 5u);
    const QStringList names = {"off", "connecting", "live", "reconnecting", "error"};
    const QStringList labels = {"OFF", "Connecting", "Live", "Reconnecting", "Error"};
    const QStringList colors = {"#6C6975", "#F5A524", "#2BD66B", "#F5A524", "#FF2E43"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[size_t(i)].name, names[i]);
        EXPECT_EQ(rows[size_t(i)].label, labels[i]);
        EXPECT_EQ(rows[size_t(i)].color, colors[i]);
    }
    EXPECT_EQ(CameraView::state_row("paused").label, "OFF");
    EXPECT_EQ(CameraView::rate_text(29.7, {1280, 720}), "1280×720 · 30 fps");
    EXPECT_EQ(CameraView::rate_text(12.4, {0, 0}), "12 fps");
    EXPECT_EQ(CameraView::rate_text(0.4, {0, 0}), "0 fps");
    EXPECT_EQ(CameraView::bracket_alpha(0), 95);
    EXPECT_EQ(CameraView::bracket_alpha(1), 255);
    EXPECT_DOUBLE_EQ(CameraView::bracket_width(0), 2.6);
    EXPECT_DOUBLE_EQ(CameraView::bracket_width(1), 3.8);
    EXPECT_EQ(CameraView::confirm_alpha(0.06), 24);
    EXPECT_EQ(CameraView::confirm_alpha(0.5), 204);
    EXPECT_EQ(CameraView::confirm_alpha(1.0), 255);
}

TEST(View, FlashAndToastTimers) {
    CameraView v;
    v.pulse();
    EXPECT_EQ(v._flash, 1.0);
    EXPECT_TRUE(v._ft->isActive());
    EXPECT_EQ(v._ft->interval(), 16);
    wait_until([] { return false; }, 100);
    v.pulse();
    EXPECT_EQ(v._flash, 1.0);
    ASSERT_TRUE(wait_until([&] { return !v._ft->isActive(); }, 3000));
    EXPECT_EQ(v._flash, 0.0);

    v.toast("one", 300);
    wait_until([] { return false; }, 150);
    QElapsedTimer since_second;
    since_second.start();
    v.toast("two", 300);
    EXPECT_GT(v._toast_t->remainingTime(), 250) << "the expiry restarts";
    ASSERT_TRUE(wait_until([&] { return v._toast.isEmpty(); }, 3000));
    EXPECT_GE(since_second.elapsed(), 250) << "the first expiry (150 ms on) does not clear the second";
}

TEST(View, PaintsTheFrameBracketsChipsAndVeil) {
    CameraView v;
    v.resize(640, 360);
    QImage frame(320, 180, QImage::Format_RGB888);
    frame.fill(QColor(0, 0, 255));
    v.set_image(frame);
    v.set_state("live");
    v.set_stats(29.7, {1280, 720});
    QImage img = render(v);
    EXPECT_EQ(img.pixelColor(320, 180), QColor(0, 0, 255)) << "the frame fills the card";
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0) << "rounded corner clipped";
    const int rest = img.pixelColor(28, 50).red();
    EXPECT_GT(rest, 60) << "top-left bracket at rest";
    EXPECT_LT(rest, 150);
    EXPECT_LT(img.pixelColor(16, 27).blue(), 200) << "state chip over the frame";
    EXPECT_LT(img.pixelColor(100, 355).blue(), 200) << "bottom shade";
    EXPECT_GT(img.pixelColor(636, 62).blue(), 200) << "nothing beside the top-right bracket";
    // Pulse: brackets brighten and the confirmation pill shows at the bottom centre.
    v._flash = 1.0;
    img = render(v);
    EXPECT_GT(img.pixelColor(28, 50).red(), 200) << "brackets at full flash";
    EXPECT_GT(img.pixelColor(320, 323).red(), 200) << "pill";
    v._flash = 0.05;
    img = render(v);
    EXPECT_LT(img.pixelColor(320, 323).red(), 100) << "no pill at 0.05";
    // Reconnecting: the veil darkens the frame.
    v.set_state("reconnecting");
    img = render(v);
    EXPECT_LT(img.pixelColor(320, 120).blue(), 140);
    // No frame shown: placeholder on ink, no brackets.
    v.set_state("off");
    img = render(v);
    EXPECT_EQ(img.pixelColor(28, 50), QColor("#050407"));
}

class PanelTest : public ::testing::Test {
protected:
    vision::CameraVisionManager mgr;
    CameraVisionPanel panel{&mgr};
};

TEST_F(PanelTest, ANewPanelIsInactiveAndCallsNothing) {
    EXPECT_FALSE(panel._describe_btn->isEnabled());
    EXPECT_FALSE(panel._snap_btn->isEnabled());
    EXPECT_EQ(panel._start_btn->text(), "  Start camera");
    EXPECT_EQ(panel._st_fps.val->text(), "—");
    EXPECT_EQ(panel._st_res.val->text(), "—");
    EXPECT_EQ(panel._st_sent.val->text(), "0");
    EXPECT_EQ(panel._st_sent.cap->text(), "ZUVO ko bheje");
    EXPECT_EQ(panel._cam_lbl_sub->text(), "Auto");
    EXPECT_TRUE(panel._auto_sw->isChecked());
    EXPECT_TRUE(panel._mirror_sw->isChecked());
    EXPECT_FALSE(mgr.is_active());
    EXPECT_EQ(panel._start_btn->accessibleName(), "Camera start ya stop");
    EXPECT_EQ(panel._cam_btn->accessibleName(), "Dusra camera chuno");
    EXPECT_TRUE(panel._describe_btn->styleSheet().endsWith("QPushButton:disabled{color:rgba(255,255,255,0.28);}"));
}

TEST_F(PanelTest, ButtonsFollowTheManagersSignalsOnly) {
    emit mgr.sig_started();
    EXPECT_EQ(panel._start_btn->text(), "  Stop camera");
    EXPECT_TRUE(panel._describe_btn->isEnabled());
    EXPECT_TRUE(panel._snap_btn->isEnabled());
    QSignalSpy describe(&panel, &CameraVisionPanel::sig_describe_now);
    panel._describe_btn->click();
    EXPECT_EQ(describe.count(), 1);
    EXPECT_FALSE(mgr.is_active()) << "describe calls nothing on the manager";
    emit mgr.sig_stats(29.6, 12, 3.9, 1280, 720);
    EXPECT_EQ(panel._st_fps.val->text(), "30");
    EXPECT_EQ(panel._st_res.val->text(), "1280×720");
    EXPECT_EQ(panel._st_sent.val->text(), "12");
    EXPECT_EQ(panel._st_sent.cap->text(), "ZUVO ko bheje · 3s pehle");
    EXPECT_EQ(panel._view->_fps, 29.6);
    emit mgr.sig_error("kaput");
    EXPECT_EQ(panel._start_btn->text(), "  Stop camera") << "an error alone changes no button";
    EXPECT_EQ(panel._view->_state, "error");
    emit mgr.sig_state("error");
    EXPECT_EQ(panel._view->_msg, "kaput");
    emit mgr.sig_state("connecting");
    EXPECT_EQ(panel._view->_msg, "");
    emit mgr.sig_stopped();
    EXPECT_EQ(panel._start_btn->text(), "  Start camera");
    EXPECT_EQ(panel._st_fps.val->text(), "—");
    EXPECT_EQ(panel._st_res.val->text(), "—");
    EXPECT_EQ(panel._st_sent.val->text(), "12");
    EXPECT_EQ(panel._st_sent.cap->text(), "ZUVO ko bheje · 3s pehle");
}

TEST_F(PanelTest, StatisticsTexts) {
    struct Case {
        double fps;
        int sent;
        double ago;
        int w, h;
        QString fps_t, res_t, cap_t;
    };
    const Case cases[] = {
        {0.4, 0, -1.0, 0, 0, "0", "—", "ZUVO ko bheje"},
        {0.0, 3, 0.0, 640, 0, "—", "640×0", "ZUVO ko bheje · 0s pehle"},
        {29.5, 1, 12.99, 1280, 720, "30", "1280×720", "ZUVO ko bheje · 12s pehle"},
    };
    for (const Case& c : cases) {
        panel._on_stats(c.fps, c.sent, c.ago, c.w, c.h);
        EXPECT_EQ(panel._st_fps.val->text(), c.fps_t);
        EXPECT_EQ(panel._st_res.val->text(), c.res_t);
        EXPECT_EQ(panel._st_sent.val->text(), QString::number(c.sent));
        EXPECT_EQ(panel._st_sent.cap->text(), c.cap_t);
    }
}

TEST_F(PanelTest, SettingsReachTheManager) {
    QSignalSpy autos(&panel, &CameraVisionPanel::sig_auto_toggle);
    bool auto_when_signalled = true;
    QObject::connect(&panel, &CameraVisionPanel::sig_auto_toggle, [&] { auto_when_signalled = mgr.auto_vision(); });
    QTest::mouseClick(panel._auto_sw, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(autos.count(), 1);
    EXPECT_FALSE(autos[0][0].toBool());
    EXPECT_FALSE(auto_when_signalled) << "the manager is told first";
    QTest::mouseClick(panel._mirror_sw, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(mgr.mirror());
    panel._on_speed("fast");
    EXPECT_EQ(mgr.vision_fps(), 1.0);
    panel._on_speed("slow");
    EXPECT_EQ(mgr.vision_fps(), 0.2);
    // "Badlo" cycles Auto → 0 → 1 → 2 → 3 → 0.
    for (int want : {0, 1, 2, 3, 0}) {
        panel._cam_btn->click();
        EXPECT_EQ(panel._cam_lbl_sub->text(), "Camera #" + QString::number(want));
        EXPECT_EQ(mgr.camera_index(), want);
    }
    mgr.set_camera_index(2);
    emit mgr.sig_state("live");
    EXPECT_EQ(panel._cam_lbl_sub->text(), "Camera #2");
    mgr.set_camera_index(std::nullopt);
    emit mgr.sig_state("live");
    EXPECT_EQ(panel._cam_lbl_sub->text(), "Camera #2") << "an empty index keeps the label";
}

TEST_F(PanelTest, PhotoToasts) {
    panel._on_snapshot();
    EXPECT_EQ(panel._view->_toast, "Abhi frame nahi mila");
    emit mgr.sig_snapshot("/x/cam_1.jpg");
    EXPECT_EQ(panel._view->_toast, "Photo save hui — Pictures/ZUVO Camera");
    emit mgr.sig_frame_sent();
    EXPECT_EQ(panel._view->_flash, 1.0);
}

TEST(PanelFallbacks, ThePanelWorksWithoutTheKit) {
    FallbackScope fb;
    vision::CameraVisionManager mgr;
    CameraVisionPanel panel(&mgr);
    EXPECT_EQ(panel._start_btn->text(), "  Start camera");
    EXPECT_TRUE(panel._start_btn->icon().isNull());
    auto* seg = qobject_cast<FallbackSegmented*>(panel._speed);
    ASSERT_TRUE(seg);
    seg->_b[2].second->click();
    EXPECT_EQ(mgr.vision_fps(), 1.0);
    EXPECT_FALSE(seg->_b[2].second->isEnabled());
    EXPECT_TRUE(panel._st_fps.val->styleSheet().contains("font-size:15px;font-weight:600;"));
}
