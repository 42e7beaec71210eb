#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "coder_fixture.h"
#include "scribbard/panel.h"
#include "scribbard/rows.h"
#include "zuvo/text.h"
#include "zuvo_test/wait.h"

using namespace scribbard;
using namespace scribbard::test;
using zuvo::test::wait_until;

namespace {

class Panel : public CoderTest {
protected:
    void SetUp() override {
        CoderTest::SetUp();
        panel_ = std::make_unique<ZuvoCoderPanel>();
        ZuvoCoderEngine* e = panel_->engine();
        e->timing.tail_ms = 15;
        e->timing.retry_pause_ms = 20;
        e->timing.stop_wait_ms = 300;
    }
    void TearDown() override {
        panel_.reset();
        CoderTest::TearDown();
    }
    ZuvoCoderEngine* eng() { return panel_->engine(); }
    QString text(const char* name) { return panel_->findChild<QLabel*>(name)->text(); }
    QString dot() { return panel_->findChild<QLabel*>("zc_dot")->styleSheet(); }
    static QString dot_style(const char* colour) {
        return QString("color:%1;font-size:11px;background:transparent;").arg(colour);
    }
    QStringList rows() {
        auto* vl = panel_->findChild<QVBoxLayout*>("zc_code_layout");
        QStringList out;
        for (int i = 0; i < vl->count(); ++i)
            if (auto* l = qobject_cast<QLabel*>(vl->itemAt(i)->widget())) out << l->text();
        EXPECT_NE(vl->itemAt(vl->count() - 1)->spacerItem(), nullptr);  // the stretch stays last
        return out;
    }
    QStringList todos() {
        auto* tl = panel_->findChild<QVBoxLayout*>("zc_todo_layout");
        QStringList out;
        for (int i = 0; i < tl->count(); ++i) {
            auto labels = tl->itemAt(i)->widget()->findChildren<QLabel*>();
            out << labels[0]->text() + " " + labels[1]->text();
        }
        return out;
    }
    std::unique_ptr<ZuvoCoderPanel> panel_;
};

}  // namespace

TEST_F(Panel, FreshState) {
    EXPECT_EQ(panel_->objectName(), "ZCPanel");
    EXPECT_EQ(dot(), dot_style("#FFAA00"));
    EXPECT_EQ(text("zc_status"), "Initializing...");
    EXPECT_EQ(text("zc_prog"), "⬡  ZUVO Coder ready");
    EXPECT_EQ(panel_->findChild<QPushButton*>("zc_stop")->text(), "■  Stop");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(panel_->findChildren<AnimatedHeader*>().size(), 1);
}

TEST_F(Panel, AFullRunShowsEveryEvent) {
    const QString label = QString("write_file ") + QString(60, 'p');
    scenario(Json::array({Json::array({
        Json{{"event", {{"type", "started"}, {"provider", "gemini"}, {"model", "gm"}}}},
        Json{{"event", {{"type", "todos"}, {"todos", Json::array({{{"status", "completed"}, {"content", "Plan"}},
                                                                  {{"status", "in_progress"}, {"content", "Build"}}})}}}},
        Json{{"event", {{"type", "tool"}, {"label", zuvo::u8(label)}}}},
        Json{{"event", {{"type", "tool_result"}, {"summary", "wrote 3 KB"}, {"ok", false}}}},
        Json{{"event", {{"type", "tool_result"}, {"summary", "ok"}}}},
        Json{{"event", {{"type", "todos"}, {"todos", Json::array({{{"status", "completed"}, {"content", "All"}}})}}}},
        Json{{"event", {{"type", "notice"}, {"text", "halfway"}}}},
        Json{{"write", "index.html"}, {"content", "x"}},
        Json{{"event", {{"type", "done"}, {"summary", "Line one\n\n   \n  indented"}}}},
    })}));
    QSignalSpy done(panel_.get(), &ZuvoCoderPanel::sig_done);
    panel_->start_task("Build a website", out_);
    EXPECT_EQ(text("zc_status"), "Starting ZUVO Coder...");
    ASSERT_TRUE(wait_until([&] { return done.count() == 1; }, 15000));
    EXPECT_EQ(done[0][0].toString(), "Line one\n\n   \n  indented");
    const QString rule(55, QChar(0x2501));
    EXPECT_EQ(rows(), (QStringList{"[ZUVO CODER] Started — gemini / gm", "  →  " + label, "    └ ✗  wrote 3 KB",
                                   "    └ ✔  ok", "  ℹ  halfway", "", rule, "  ✔  ZUVO CODER — TASK COMPLETE!", rule,
                                   "  Line one", "    indented"}));
    EXPECT_EQ(todos(), QStringList{"✔ All"});
    EXPECT_EQ(dot(), dot_style("#00FF66"));
    EXPECT_EQ(text("zc_status"), "✔  Website Complete!");
    EXPECT_EQ(text("zc_prog"), "✔  Website ready hai!");
    EXPECT_EQ(panel_->line_count(), 11);
}

TEST_F(Panel, SlotTable) {
    emit eng()->sig_started("gemini", "m1");
    EXPECT_EQ(dot(), dot_style("#00FF88"));
    EXPECT_EQ(text("zc_status"), "Running  •  gemini  •  m1");
    const QString label = QString(60, 'L');
    emit eng()->sig_tool(label);
    EXPECT_EQ(text("zc_prog"), "⬡  " + QString(52, 'L'));
    emit eng()->sig_todos(QVariantList{QVariantMap{{"status", "pending"}, {"content", "a"}}, QVariantMap{}});
    EXPECT_EQ(todos(), (QStringList{"○ a", "○ "}));
    emit eng()->sig_todos(QVariantList{});
    EXPECT_TRUE(todos().isEmpty());
    emit eng()->sig_text("never shown");
    emit eng()->sig_code_line("<b>raw</b>");
    QSignalSpy err(panel_.get(), &ZuvoCoderPanel::sig_error);
    emit eng()->sig_error("boom");
    ASSERT_EQ(err.count(), 1);
    EXPECT_EQ(err[0][0].toString(), "boom");
    EXPECT_EQ(dot(), dot_style("#FF4444"));
    EXPECT_EQ(text("zc_status"), "✗  Error");
    EXPECT_EQ(text("zc_prog"), "✗  Error — check above");
    // No guards: a late start turns the dot green again; the footer waits for a tool.
    emit eng()->sig_started("p2", "m2");
    EXPECT_EQ(dot(), dot_style("#00FF88"));
    EXPECT_EQ(text("zc_prog"), "✗  Error — check above");
    EXPECT_EQ(rows(), (QStringList{"[ZUVO CODER] Started — gemini / m1", "  →  " + label, "<b>raw</b>",
                                   "[ERROR]  boom", "[ZUVO CODER] Started — p2 / m2"}));
    EXPECT_EQ(panel_->findChild<QLabel*>("zc_status")->styleSheet(), "color:#00BB77;font-size:11px;background:transparent;");
}

TEST_F(Panel, KeepsAtMost300Rows) {
    for (int i = 0; i < 301; ++i) emit eng()->sig_code_line(QString("line %1").arg(i));
    QStringList r = rows();
    EXPECT_EQ(r.size(), 300);
    EXPECT_EQ(r.first(), "line 1");
    EXPECT_EQ(r.last(), "line 300");
    EXPECT_EQ(panel_->line_count(), 300);

    // The done block's fixed rows count as rows too.
    ZuvoCoderPanel fresh;
    for (int i = 0; i < 298; ++i) emit fresh.engine()->sig_code_line(QString("l%1").arg(i));
    emit fresh.engine()->sig_done("S");
    auto* vl = fresh.findChild<QVBoxLayout*>("zc_code_layout");
    EXPECT_EQ(vl->count(), 301);
    EXPECT_EQ(qobject_cast<QLabel*>(vl->itemAt(0)->widget())->text(), "l3");
    EXPECT_EQ(qobject_cast<QLabel*>(vl->itemAt(299)->widget())->text(), "  S");

    // The view follows the newest row.
    panel_->resize(600, 400);
    panel_->show();
    auto* bar = panel_->findChild<QScrollArea*>("zc_scroll")->verticalScrollBar();
    emit eng()->sig_code_line("newest");
    ASSERT_TRUE(wait_until([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
}

TEST_F(Panel, StartResetsAndShowsRefusals) {
    scenario(Json::array({Json::array({Json{{"event", {{"type", "started"}}}}, Json{{"hang", true}}})}));
    emit eng()->sig_code_line("old");
    emit eng()->sig_todos(QVariantList{QVariantMap{{"content", "old"}}});
    const QString task = QString(200, 't');
    panel_->start_task(task, out_);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(todos().isEmpty());
    EXPECT_EQ(panel_->line_count(), 0);
    EXPECT_EQ(text("zc_prog"), "⬡  " + QString(55, 't') + "...");
    ASSERT_TRUE(wait_until([&] { return rows().size() == 1; }));

    // A second task while one runs: reset first, then the refusal.
    QSignalSpy err(panel_.get(), &ZuvoCoderPanel::sig_error);
    panel_->start_task("0123456789", out_);
    EXPECT_EQ(rows(), QStringList{"[ERROR]  ZUVO Coder already running!"});
    EXPECT_EQ(err.count(), 1);
    EXPECT_EQ(text("zc_status"), "✗  Error");

    // closePanel stops the run and changes nothing visible.
    QSignalSpy closed(panel_.get(), &ZuvoCoderPanel::sig_close);
    panel_->closePanel();
    EXPECT_FALSE(eng()->is_running());
    EXPECT_EQ(text("zc_status"), "✗  Error");
    EXPECT_EQ(closed.count(), 0);
}

TEST_F(Panel, StopButton) {
    scenario(Json::array({Json::array({Json{{"event", {{"type", "started"}}}}, Json{{"hang", true}}})}));
    panel_->start_task("0123456789", out_);
    EXPECT_EQ(text("zc_prog"), "⬡  0123456789...");
    ASSERT_TRUE(wait_until([&] { return rows().size() == 1; }));
    QSignalSpy closed(panel_.get(), &ZuvoCoderPanel::sig_close);
    QTest::mouseClick(panel_->findChild<QPushButton*>("zc_stop"), Qt::LeftButton);
    EXPECT_FALSE(eng()->is_running());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(dot(), dot_style("#FF8800"));
    EXPECT_EQ(text("zc_status"), "Stopped by user");
    EXPECT_EQ(rows().last(), "[ZUVO CODER] Stopped.");
    EXPECT_EQ(text("zc_prog"), "⬡  0123456789...");

    // Also without a run.
    ZuvoCoderPanel idle;
    QSignalSpy idle_closed(&idle, &ZuvoCoderPanel::sig_close);
    QTest::mouseClick(idle.findChild<QPushButton*>("zc_stop"), Qt::LeftButton);
    EXPECT_EQ(idle_closed.count(), 1);
    EXPECT_EQ(idle.findChild<QLabel*>("zc_status")->text(), "Stopped by user");
}

TEST_F(Panel, UnmakeableFolderShowsAsError) {
    home().write("blocker", "file");
    QSignalSpy err(panel_.get(), &ZuvoCoderPanel::sig_error);
    panel_->start_task("t", home().file("blocker/x"));
    ASSERT_EQ(err.count(), 1);
    EXPECT_TRUE(err[0][0].toString().startsWith("ZUVO Coder output folder nahi bana"));
    EXPECT_EQ(text("zc_status"), "✗  Error");
}

TEST_F(Panel, RendersOffscreen) {
    emit eng()->sig_code_line("✗ build failed");
    emit eng()->sig_todos(QVariantList{QVariantMap{{"status", "in_progress"}, {"content", "Build"}}});
    panel_->resize(700, 400);
    const QImage img = panel_->grab().toImage();
    ASSERT_EQ(img.size(), QSize(700, 400) * panel_->devicePixelRatioF());
    // Header gradient at the top left, status strip below it.
    EXPECT_EQ(img.pixelColor(1, 4), QColor("#000E1C"));
    EXPECT_EQ(img.pixelColor(300, 70), QColor("#000D1A"));
}
