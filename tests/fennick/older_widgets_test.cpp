#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "fennick/bindings.h"
#include "fennick/goal_orb.h"
#include "fennick/older_widgets.h"
#include "zuvo/system_query.h"
#include "zuvo_test/fake_system_query.h"

using namespace fennick;

namespace {

QColor widget_text_color(QWidget* l) {
    l->ensurePolished();
    return l->palette().color(QPalette::WindowText);
}

}  // namespace

TEST(BottomControlsTest, ButtonsLayoutAndOneSignalPerClick) {
    BottomControls b;
    EXPECT_EQ(b.height(), 82);
    auto* top = qobject_cast<QHBoxLayout*>(b.layout()->itemAt(0)->layout());
    ASSERT_NE(top, nullptr);
    QStringList order;
    for (int i = 0; i < top->count(); ++i)
        if (QWidget* w = top->itemAt(i)->widget())
            order << (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : qobject_cast<QPushButton*>(w)->text());
    EXPECT_EQ(order, (QStringList{"——→", "🔇  Mute", "🖥️  N/A", "🎤  Speak", "←——"}));

    // The stand-in screen-share button.
    EXPECT_EQ(b.screen_btn->size(), QSize(112, 36));
    b.screen_btn->set_sharing(true);
    b.screen_btn->set_sharing(false);
    EXPECT_EQ(b.screen_btn->text(), "🖥️  N/A");
    EXPECT_TRUE(b.screen_btn->isEnabled());

    QSignalSpy mute(&b, &BottomControls::sig_mute), speak(&b, &BottomControls::sig_speak),
        cam(&b, &BottomControls::sig_camera), voice(&b, &BottomControls::sig_voice),
        share(&b, &BottomControls::sig_screenshare);
    b.voice_btn->setText("Voice: Male");  // relabelled by its owner
    QTest::mouseClick(b.voice_btn, Qt::LeftButton);
    QTest::mouseClick(b.screen_btn, Qt::LeftButton);
    EXPECT_EQ(voice.count(), 1);
    EXPECT_EQ(share.count(), 1);
    EXPECT_EQ(mute.count() + speak.count() + cam.count(), 0);
    EXPECT_EQ(b.voice_btn->size(), QSize(110, 28));
}

TEST(BottomControlsTest, PillSheetFollowsHeight) {
    struct Case {
        int h;
        const char* font;
        int radius;
    };
    for (const Case& c : {Case{36, "11", 18}, Case{28, "9", 14}, Case{32, "9", 16}, Case{29, "9", 14}}) {
        std::unique_ptr<QPushButton> b(BottomControls::_btn("x", "#111111", "#222222", "#333333", 90, c.h));
        const QString s = b->styleSheet();
        EXPECT_TRUE(s.contains(QString("border-radius:%1px;").arg(c.radius))) << c.h;
        EXPECT_TRUE(s.contains(QString("font-size:%1px;").arg(c.font))) << c.h;
        EXPECT_TRUE(s.contains("QPushButton:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #333333,"
                               "stop:0.5 #222222,stop:1 #111111);"));
        EXPECT_TRUE(s.startsWith("\n            QPushButton{"));
        EXPECT_EQ(b->size(), QSize(90, c.h));
    }
}

TEST(ApiKeySetupDialogTest, StatusMaskAndTrimmedKey) {
    ApiKeySetupDialog none;
    EXPECT_EQ(none.status_label()->text(), "No API key configured yet");
    ApiKeySetupDialog blanks(nullptr, "   ");
    EXPECT_EQ(blanks.status_label()->text(), "Current key loaded");
    EXPECT_TRUE(blanks.key_input()->text().isEmpty());
    EXPECT_EQ(blanks.key_input()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(blanks.size(), QSize(450, 220));
    blanks.key_input()->setText("\t AIza key 42 \n");
    EXPECT_EQ(blanks.get_api_key(), "AIza key 42");
}

TEST(StatsWidgetTest, FiguresFromTheSystemQueryOrFixedTexts) {
    zuvo::platform::FakeSystemQuery q;
    q.bat = zuvo::platform::BatteryStatus{57.9, true, std::nullopt};
    q.cpu = 3.99;
    q.mem.percent = 61.5;
    zuvo::platform::set_system_query(&q);
    {
        StatsWidget w;
        EXPECT_EQ(w.value_label("battery")->text(), "57%");
        EXPECT_EQ(w.value_label("cpu")->text(), "3%");
        EXPECT_EQ(w.value_label("ram")->text(), "61%");
        EXPECT_NE(w.value_label("time")->text(), "—");
        EXPECT_EQ(w.weather_label()->text(), "26°C  Sunny ☀");

        q.bat.reset();
        w._refresh();
        EXPECT_EQ(w.value_label("battery")->text(), "78%");
        EXPECT_EQ(w.value_label("cpu")->text(), "3%");

        q.bat = zuvo::platform::BatteryStatus{90, false, std::nullopt};
        q.failing = {"memory"};
        w._refresh();  // a late failure replaces the figures already written
        EXPECT_EQ(w.value_label("battery")->text(), "78%");
        EXPECT_EQ(w.value_label("cpu")->text(), "45%");
        EXPECT_EQ(w.value_label("ram")->text(), "62%");
    }
    zuvo::platform::set_system_query(nullptr);
}

TEST(LeftSidebarTest, RowsEmitTheirKeyOnLeftPressOnly) {
    LeftSidebar s;
    QSignalSpy spy(&s, &LeftSidebar::sig_tool_clicked);
    QList<ToolRow*> rows = s.findChildren<ToolRow*>();
    ASSERT_EQ(rows.size(), 8);
    ToolRow* task = rows.at(5);
    EXPECT_EQ(task->findChildren<QLabel*>().at(1)->text(), "Task Manager");
    QTest::mousePress(task, Qt::RightButton);
    EXPECT_EQ(spy.count(), 0);
    QTest::mousePress(task, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "task_manager");
}

TEST(LeftSidebarTest, StatusStrips) {
    LeftSidebar s;
    struct Mic {
        double rms;
        QString text;
        QColor color;
    };
    const QString F = QString(QChar(0x2588)), E = QString(QChar(0x2591));
    for (const Mic& m : std::vector<Mic>{{0, E.repeated(10) + " 0", QColor("#555555")},
                                         {10, F.repeated(2) + E.repeated(8) + " 10", QColor("#555555")},
                                         {37.9, F.repeated(7) + E.repeated(3) + " 37", QColor("#44FF88")},
                                         {60, F.repeated(10) + " 60", QColor("#44FF88")},
                                         {60.5, F.repeated(10) + " 60", QColor("#FF4444")},
                                         {500, F.repeated(10) + " 500", QColor("#FF4444")}}) {
        s.update_mic_level(m.rms);
        EXPECT_EQ(s.mic_level_label()->text(), m.text) << m.rms;
        EXPECT_EQ(widget_text_color(s.mic_level_label()), m.color) << m.rms;
    }

    EXPECT_EQ(s.hexaloom_label()->text(), "Hexaloom: N/A");
    EXPECT_EQ(widget_text_color(s.hexaloom_label()), QColor("#553322"));
    s.update_hexaloom_status(true);
    EXPECT_EQ(s.hexaloom_label()->text(), "Hexaloom: Building...");
    s.update_hexaloom_status(true, "portfolio website ✓ build");
    EXPECT_EQ(s.hexaloom_label()->text(), "Hexaloom: portfolio websit");
    s.update_hexaloom_status(false);
    EXPECT_EQ(s.hexaloom_label()->text(), "Hexaloom: Ready");
    EXPECT_EQ(widget_text_color(s.hexaloom_label()), QColor("#00AA55"));

    s.update_screenshare_status(true);
    EXPECT_EQ(s.screenshare_label()->text(), "Screen: LIVE ●");
    s.update_screenshare_status(false);
    EXPECT_EQ(s.screenshare_label()->text(), "Screen: OFF");
}

TEST(LeftSidebarTest, CameraPreviewCropsFramesAndReturnsToItsPlaceholder) {
    LeftSidebar s;
    s.resize(215, 800);
    s.show();
    QLabel* cam = s.camera_preview();
    ASSERT_EQ(cam->size(), QSize(215, 140));
    s.update_camera_status(true);
    EXPECT_EQ(cam->text(), "📷");
    EXPECT_EQ(widget_text_color(s.camera_status_label()), QColor("#00BBFF"));

    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 640; ++x) frame.setPixel(x, y, qRgb(255, 0, 0));  // cut off at the top
    s.update_camera_frame(frame);
    EXPECT_TRUE(cam->text().isEmpty());
    const QImage shown = cam->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(shown.size(), QSize(215, 140));
    EXPECT_GT(qBlue(shown.pixel(100, 0)), 200);  // 480 → 161 rows, 10 cut at the top

    s.update_camera_status(false);
    EXPECT_EQ(cam->text(), "📷");
    EXPECT_TRUE(cam->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(widget_text_color(s.camera_status_label()), QColor("#1C3344"));
}

TEST(TopBarTest, StatusTableAndButtons) {
    TopBar bar;
    EXPECT_EQ(bar.status_label()->text(), "● STANDBY");
    EXPECT_EQ(bar.model_button()->text(), "⚡ LIVE 3.1");
    EXPECT_EQ(TopBar("3.8").model_button()->text(), "⚡ LIVE 3.8");
    struct Case {
        QString state, label, text, color;
    };
    for (const Case& c : std::vector<Case>{{"listening", "LISTENING", "◉ LISTENING", "#0077CC"},
                                           {"speaking", "SPEAKING", "◉ SPEAKING", "#BB7700"},
                                           {"Listening", "x", "● x", "#2A6644"},
                                           {"nope", "<b>y</b>", "● <b>y</b>", "#2A6644"},
                                           {"error", "", "✖ ", "#CC2222"},
                                           {"hexaloom", "BUILD", "⬡ BUILD", "#22CC66"}}) {
        bar.set_status(c.state, c.label);
        EXPECT_EQ(bar.status_label()->text(), c.text);
        EXPECT_EQ(widget_text_color(bar.status_label()), QColor(c.color)) << c.state.toStdString();
    }
    QSignalSpy api(&bar, &TopBar::sig_api_change), mode(&bar, &TopBar::sig_mode), mic(&bar, &TopBar::sig_mic_select),
        model(&bar, &TopBar::sig_model);
    QTest::mouseClick(bar.api_button(), Qt::LeftButton);
    EXPECT_EQ(api.count(), 1);
    EXPECT_EQ(mode.count() + mic.count() + model.count(), 0);
}

TEST(GoalOrbTest, StateChangesSpawnOnceAndTheCapHolds) {
    GoalOrb orb;
    EXPECT_EQ(orb.sparks().size(), 15u);
    orb.set_state("idle");
    EXPECT_EQ(orb.sparks().size(), 15u);
    orb.set_state("listening");
    EXPECT_EQ(orb.sparks().size(), 50u);
    orb.set_state("listening");
    EXPECT_EQ(orb.sparks().size(), 50u);
    EXPECT_EQ(orb.sparks().back().col.left(1), "#");
    EXPECT_TRUE(orb._colors().first.contains(orb.sparks().back().col));
    for (int i = 0; i < 500; ++i) orb._new_spark();
    EXPECT_EQ(orb.sparks().size(), 400u);
    orb.set_state("speaking");
    EXPECT_EQ(orb.sparks().size(), 400u);
}

TEST(GoalOrbTest, TicksPaceTheStreamByState) {
    struct Case {
        QString state;
        double energy;
        std::vector<int> added;  // sparks added on ticks 1, 2, 3, 4
    };
    for (const Case& c : std::vector<Case>{{"speaking", 0, {6, 6, 6, 6}},
                                           {"listening", 0.1 * 1400, {0, 5, 0, 5}},
                                           {"listening", 0.15 * 1400, {0, 5, 0, 5}},
                                           {"listening", 700, {3, 8, 3, 8}},
                                           {"listening", 5000, {6, 11, 6, 11}},
                                           {"thinking", 0, {0, 0, 0, 0}},
                                           {"muted", 0, {0, 0, 0, 0}}}) {
        GoalOrb orb;
        orb.set_state(c.state);
        orb.set_energy(c.energy);
        for (size_t i = 0; i < c.added.size(); ++i) {
            const size_t before = orb.sparks().size();
            orb._tick();  // no spark is old enough to die in four ticks
            EXPECT_EQ(int(orb.sparks().size() - before), c.added[i]) << c.state.toStdString() << " tick " << i + 1;
        }
    }
}

TEST(GoalOrbTest, EnergyPaletteAndAgeing) {
    GoalOrb orb;
    orb.set_energy(700);
    EXPECT_DOUBLE_EQ(orb.energy(), 0.5);
    orb.set_energy(1400);
    EXPECT_DOUBLE_EQ(orb.energy(), 1.0);
    orb.set_energy(5000);
    EXPECT_DOUBLE_EQ(orb.energy(), 1.0);
    orb.set_energy(-140);
    EXPECT_DOUBLE_EQ(orb.energy(), -0.1);

    orb.set_state("muted");
    EXPECT_EQ(orb._colors().first, (QStringList{"#BB9900", "#DDAA00", "#997700"}));
    orb.set_state("error");
    EXPECT_EQ(orb._colors().second, "#CC0000");

    // Every spark is gone within 72 ticks of its birth; in "idle" few new ones come.
    orb.set_state("idle");
    for (int i = 0; i < 72; ++i) orb._tick();
    for (const auto& s : orb.sparks()) EXPECT_GT(s.life, 0);
    EXPECT_LE(orb.sparks().size(), 8u + 3u);
    EXPECT_NEAR(orb.t(), 72 * 0.032, 1e-9);
    EXPECT_NEAR(orb.ring_phases()[2], 2.0 + 72 * (0.048 + 0.026), 1e-9);
}
