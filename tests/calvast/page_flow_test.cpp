// The build flow on the studio page, driven through the fake coding agent.
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "calvast/highlighter.h"
#include "page_fixture.h"
#include "skelda/segmented.h"
#include "zuvo_test/wait.h"

using namespace calvast;
using namespace calvast::test;
using zuvo::Json;
using zuvo::test::wait_until;

namespace {

QStringList step_texts(StudioPage& p) {
    QStringList out;
    for (QLabel* l : p.step_lbls) out << l->text();
    return out;
}

QStringList flow_file_buttons(StudioPage& p) {
    QStringList out;
    for (int i = 0; i < p.file_row->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(p.file_row->itemAt(i)->widget())) out << b->text();
    return out;
}

class Flow : public PageTest {};

}  // namespace

TEST_F(Flow, BriefBecomesASiteAndTheNextBriefChangesIt) {
    auto& p = page();
    p._left_tab("sites");
    ASSERT_TRUE(p.start_build("  A cosy coffee shop  \n"));
    // The job runs: only Stop is usable, the tab went back to the agent, the brief is posted.
    EXPECT_TRUE(p.is_working());
    EXPECT_EQ(p.lstack->currentIndex(), 0);
    EXPECT_TRUE(p.input->toPlainText().isEmpty());
    EXPECT_TRUE(p.starters->isHidden());
    EXPECT_TRUE(p.hint->isHidden());
    EXPECT_EQ(texts(), QStringList{"A cosy coffee shop"});
    EXPECT_TRUE(p.project.startsWith(root() + "/a-cosy-coffee-shop-"));
    EXPECT_FALSE(p.prog->isHidden());
    EXPECT_EQ(p.prog_title->text(), "Building your site");
    EXPECT_EQ(step_texts(p).first(), "◐  Plan & todos");
    EXPECT_TRUE(p._clock->isActive());
    EXPECT_FALSE(p.btn_go->isEnabled());
    EXPECT_FALSE(p.btn_new->isEnabled());
    EXPECT_FALSE(p.input->isEnabled());
    EXPECT_FALSE(p.btn_stop->isHidden());
    EXPECT_FALSE(p.b_zip->isEnabled());
    EXPECT_EQ(p.editing->text(), "✎ Editing: " + QFileInfo(p.project).fileName());
    // A second request while one runs changes nothing.
    EXPECT_FALSE(p.start_build("another"));
    EXPECT_EQ(texts().size(), 1);

    ASSERT_TRUE(wait_idle());
    const QString d = p.project;
    const QString name = QFileInfo(d).fileName();
    EXPECT_EQ(texts().last(), "Built the site<br><br>📁 " + name);
    EXPECT_EQ(toasts, QStringList{"✓ Website ready: " + name});
    EXPECT_TRUE(p.prog->isHidden());
    EXPECT_FALSE(p._clock->isActive());
    EXPECT_EQ(step_texts(p), QStringList({"✓  Plan & todos", "✓  index.html", "✓  style.css", "✓  script.js",
                                          "✓  Review & fix"}));
    // Code view, sites list, buttons and status line follow the finished site.
    EXPECT_EQ(flow_file_buttons(p), QStringList({"index.html", "style.css", "script.js"}));
    EXPECT_EQ(p._cur_file, d + "/index.html");
    EXPECT_EQ(p.hl->lang, "html");
    EXPECT_TRUE(p.code->toPlainText().startsWith("<!DOCTYPE html>"));
    ASSERT_EQ(p.sites->count(), 1);
    EXPECT_EQ(p.tabs->_btns[1].second->text(), "Your sites (1)");
    EXPECT_EQ(p.btn_go->text(), "  Update");
    EXPECT_TRUE(p.btn_stop->isHidden());
    EXPECT_TRUE(p.b_zip->isEnabled() && p.b_open->isEnabled() && p.b_dep->isEnabled());
    EXPECT_TRUE(p.status->text().startsWith(d + "  ·  3 files  ·  "));
    EXPECT_TRUE(p.status->text().endsWith(" KB"));
    EXPECT_EQ(launches(), 1);

    // The next brief is a change request on the same folder.
    scenario(Json::array({Json::array({tool("Editing style.css"), write("style.css", good_css() + "h1{color:red}\n"),
                                       result("Edited style.css"), done("Made the headings red")})}));
    p.input->setPlainText("make the headings red");
    p._submit();
    EXPECT_EQ(p.engine->mode, "refine");
    EXPECT_EQ(p.prog_title->text(), "Updating your site");
    EXPECT_EQ(p.project, d);
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(p.project, d);
    EXPECT_EQ(texts().last(), "Made the headings red<br><br>📁 " + name);
    EXPECT_EQ(launches(), 2);
    EXPECT_EQ(p.sites->count(), 1);
    EXPECT_TRUE(p.code->toPlainText().startsWith("<!DOCTYPE html>"));

    // start_build always makes a new site, never a change of the open one.
    ASSERT_TRUE(p.start_build("A gym"));
    EXPECT_NE(p.project, d);
    EXPECT_EQ(p.engine->mode, "build");
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(p.sites->count(), 2);
}

TEST_F(Flow, RefusedBriefsStartNothing) {
    auto& p = page();
    int signals_seen = 0;
    QObject::connect(p.engine, &StudioEngine::sig_log, [&] { ++signals_seen; });
    // Blanks only: dropped without a word.
    EXPECT_TRUE(p.start_build(" \n\t "));
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_FALSE(p.is_working());
    // No coding agent: the page's own error, the brief stays in the box.
    remove_agent();
    EXPECT_TRUE(p.start_build("A bakery"));
    EXPECT_EQ(texts(), QStringList{"ZUVO Coder (node) available nahi. zuvo_coder/ mein 'npm install && npm run build' chalao."});
    EXPECT_EQ(p.messages().back()->textFormat(), Qt::PlainText);
    EXPECT_EQ(p.input->toPlainText(), "A bakery");
    EXPECT_FALSE(p.is_working());
    EXPECT_TRUE(p.prog->isHidden());
    EXPECT_TRUE(p.project.isEmpty());
    EXPECT_EQ(signals_seen, 0);
    EXPECT_EQ(launches(), 0);
}

TEST_F(Flow, AgentErrorIsShownCutAndThePageSettles) {
    const std::string long_error = "API key rejected " + std::string(1000, 'e');
    scenario(Json::array({Json::array({ev({{"type", "error"}, {"message", long_error}})})}));
    auto& p = page();
    ASSERT_TRUE(p.start_build("A shop"));
    ASSERT_TRUE(wait_idle());
    ASSERT_EQ(texts().size(), 2);
    EXPECT_EQ(texts()[1], zuvo::qs(long_error).left(400));
    EXPECT_EQ(p.messages()[1]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(p.prog->isHidden());
    EXPECT_FALSE(p._clock->isActive());
    EXPECT_TRUE(p.btn_go->isEnabled());
    // The failed build wrote nothing: no folder is left, none counts among the sites, and the
    // next brief builds anew.
    EXPECT_TRUE(p.project.isEmpty());
    EXPECT_TRUE(QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(p.editing->text().isEmpty());
    EXPECT_EQ(p.btn_go->text(), "  Build");
    EXPECT_TRUE(toasts.isEmpty());
    p._left_tab("sites");
    EXPECT_EQ(p.tabs->_btns[1].second->text(), "Your sites (0)");
}

// Checks still failing after the last fix round are the build's last word, one warning each;
// the answer says what was built, not the last fix, and no plain success is told.
TEST_F(Flow, ChecksLeftAfterTheFixRoundsAreTold) {
    const QByteArray bad = "<!doctype html><link rel=stylesheet href=\"style.css\">" + QByteArray(500, 'w');
    scenario(Json::array(
        {Json::array({write("index.html", bad), result("Created index.html"), done("Built a page for the shop")}),
         Json::array({tool("Editing index.html"), done("Fixed the title")})}));
    auto& p = page();
    ASSERT_TRUE(p.start_build("A shop"));
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(launches(), 3);
    const QString name = QFileInfo(p.project).fileName();
    EXPECT_EQ(texts().last(),
              "Built a page for the shop<br><br>"
              "⚠️ index.html: &lt;title&gt; missing<br>"
              "⚠️ index.html: &lt;meta name=&quot;viewport&quot;&gt; missing (not responsive)<br>"
              "⚠️ index.html links &#x27;style.css&#x27; but that file does not exist<br><br>📁 " +
                  name);
    EXPECT_EQ(toasts, QStringList{"⚠️ Website ready, par 3 check fail: " + name});
}

TEST_F(Flow, RefusalOnTheSpotLeavesNoProgressBehind) {
    // No Node.js anywhere: the bridge refuses while the run starts.
    scribbard::set_node_lookup({home().file("no/node")}, home().file("no/node-either"));
    auto& p = page();
    ASSERT_TRUE(p.start_build("A shop"));
    scribbard::set_node_lookup({});
    EXPECT_FALSE(p.is_working());
    ASSERT_EQ(texts().size(), 2);
    EXPECT_TRUE(texts()[1].startsWith("Node.js nahi mila!")) << texts()[1].toStdString();
    EXPECT_TRUE(p.prog->isHidden());
    EXPECT_FALSE(p._clock->isActive());
    EXPECT_TRUE(p.btn_go->isEnabled());
    EXPECT_TRUE(p.input->isEnabled());
    EXPECT_TRUE(p.btn_stop->isHidden());
}

TEST_F(Flow, StopEndsTheJobAndALateReportNeverEndsTheNextOne) {
    // The first run reports a file and then hangs; its process fails once it is stopped.
    scenario(Json::array({Json::array({Json{{"stderr", "API key invalid"}}, tool("Writing index.html"), write("index.html", good_html().toUtf8()),
                                       result("Created index.html"), hang()}),
                          with(good_site_steps(), {done("second")})}));
    auto& p = page();
    ASSERT_TRUE(p.start_build("A shop"));
    const QString first = p.project;
    ASSERT_TRUE(wait_until([&] { return !p.code->toPlainText().isEmpty(); }, 20000));
    p._stop();
    EXPECT_FALSE(p.is_working());
    EXPECT_EQ(texts().last(), "Roka gaya.");
    EXPECT_TRUE(p.prog->isHidden());
    EXPECT_FALSE(p._clock->isActive());
    EXPECT_TRUE(p.btn_stop->isHidden());
    EXPECT_EQ(p.project, first);
    // The stopped site has its page, so the next brief changes it.
    EXPECT_EQ(p.btn_go->text(), "  Update");
    p.input->setPlainText("darker please");
    p._submit();
    EXPECT_EQ(p.engine->mode, "refine");
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(texts().last(), "second<br><br>📁 " + QFileInfo(first).fileName());
    // No error bubble from the stopped run.
    for (QLabel* l : p.messages()) EXPECT_FALSE(l->styleSheet().startsWith("background:rgba(255,46,67,0.10)"));
}

TEST_F(Flow, NewSiteClearsEverythingButNotWhileWorking) {
    auto& p = page();
    ASSERT_TRUE(p.start_build("A shop"));
    p._new_site();  // ignored while the job runs
    EXPECT_FALSE(p.project.isEmpty());
    ASSERT_TRUE(wait_idle());
    ASSERT_FALSE(p.code->toPlainText().isEmpty());
    p._new_site();
    EXPECT_TRUE(p.project.isEmpty());
    EXPECT_FALSE(p.starters->isHidden());
    EXPECT_FALSE(p.hint->isHidden());
    EXPECT_TRUE(p.code->toPlainText().isEmpty());
    EXPECT_TRUE(p.editing->text().isEmpty());
    EXPECT_EQ(p.btn_go->text(), "  Build");
    EXPECT_FALSE(p.b_copy->isEnabled());
    ASSERT_TRUE(wait_until([&] { return p.messages().empty(); }, 2000));
}

TEST_F(Flow, StepsNeverMoveBackAndTheClockCountsFiles) {
    auto& p = page();
    p._on_step(3);
    p._on_step(2);
    EXPECT_EQ(step_texts(p), QStringList({"✓  Plan & todos", "✓  index.html", "✓  style.css", "◐  script.js",
                                          "○  Review & fix"}));
    EXPECT_TRUE(p.step_lbls[3]->styleSheet().startsWith("color:#FF2E43;"));
    const QString d = root() + "/s";
    write_files(d, {{"index.html", "<p>"}, {"style.css", "p{}"}});
    p.project = d;
    p._t0 = zuvo::clock().wall() - 7.9;
    p._tick();
    EXPECT_EQ(p.prog_title->text(), "Building your site · 7s · 2 files");
}

TEST_F(Flow, DoneSummaryLosesItsMarkerAndIsCut) {
    auto& p = page();
    const QString d = root() + "/s";
    write_files(d, {{"index.html", "<p>"}});
    p._on_done(d, "DONE:   " + QString(700, 'a') + "  ");
    EXPECT_EQ(texts().last(), QString(600, 'a') + "<br><br>📁 s");
    p._on_done(d, "");
    EXPECT_EQ(texts().last(), "Done.<br><br>📁 s");
}

TEST_F(Flow, NoProjectFolderNoJob) {
    write_files(home().path(), {{"blocker", "a file where the studio folder should go"}});
    set_studio_dir(home().file("blocker/Studio"));
    auto& p = page();
    ASSERT_TRUE(p.start_build("A shop"));
    EXPECT_FALSE(p.is_working());
    ASSERT_EQ(texts().size(), 2);
    EXPECT_TRUE(texts()[1].startsWith("Project folder nahi ban saka: ")) << texts()[1].toStdString();
    EXPECT_TRUE(p.project.isEmpty());
    EXPECT_TRUE(p.prog->isHidden());
    EXPECT_TRUE(p.btn_go->isEnabled());
    EXPECT_EQ(launches(), 0);
}
