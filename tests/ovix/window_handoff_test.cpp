// Spoken quick requests and builder commands, their posted results, website requests to the
// code studio, and the sidebar tools with the manual builder prompt.
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "window/handoff.h"
#include "window/sidebar_tools.h"
#include "fake_window_parts.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using w13::Json;
using w13::Rig;

namespace {

const QString kHandoffSuccess = QStringLiteral(
    "Website successfully banaya aur deploy kar diya! Live URL ready hai. QR code bhi show ho gaya screen pe. "
    "User ko warmly congratulate karo aur poocho koi aur kaam chahiye?");
const QString kHandoffFailure = QStringLiteral("Hexaloom mein thodi problem aayi. User ko batao kya hua aur kaise fix kare.");
const QString kQuick = QStringLiteral("Ye result user ko short mein bolkar suna do (kuch aur add mat karo): ");

// Runs `act` on the next modal dialog that opens.
void on_modal(std::function<void(QWidget*)> act) {
    auto* t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, t, [t, act]() {
        if (QWidget* w = QApplication::activeModalWidget()) {
            t->stop();
            t->deleteLater();
            act(w);
        }
    });
    t->start();
}

class Handoff : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        rig = std::make_unique<Rig>();
    }
    void TearDown() override {
        rig.reset();
        HomeTest::TearDown();
    }
    ovix::Handoff& h() { return *rig->parts->handoff; }
    w13::Record& rec() { return rig->host.rec; }
    std::unique_ptr<Rig> rig;
};

TEST_F(Handoff, BuilderCommandShowsBusyThenResultFromItsThread) {
    rig->make();
    const QString shortcmd = QStringLiteral("hexaloom 1");  // 10 characters
    h()._on_user_msg_hexaloom(shortcmd);
    EXPECT_EQ(rec().all().mid(0, 4),
              QStringList({"badge:1:Hexaloom command: hexaloom 1...", "status:hexaloom|HEXALOOM ⬡", "orb:hexaloom",
                           "building:1|Building..."}));
    ASSERT_TRUE(rig->wait_for("send:"));
    // Called without a dialog parent off the GUI thread; the dialog comes on the GUI thread.
    EXPECT_EQ(rig->hall->rec.all(), QStringList({"Hexaloom-Build:hexaloom 1|noparent"}));
    EXPECT_EQ(rig->hall->dialogs.load(), 1);
    EXPECT_EQ(rec().all().mid(4), QStringList({"badge:1:✅ Site bani", "orb:idle", "status:standby|STANDBY",
                                              "building:0|", "send:" + kHandoffSuccess}));

    rec().clear();
    const QString longcmd = QStringLiteral("hexaloom ") + QString(91, QLatin1Char('x'));
    h()._on_user_msg_hexaloom(longcmd);
    EXPECT_EQ(rec().all().value(0), "badge:1:Hexaloom command: " + longcmd.left(45) + "...");
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_TRUE(rig->hall->rec.all().last().contains(longcmd));
}

TEST_F(Handoff, ResultText) {
    struct Case {
        Json map;
        QString text;
    };
    const std::vector<Case> cases = {
        {Json{{"success", true}, {"message", "Made"}, {"live_url", "https://l"}, {"github_url", ""}, {"preview_url", "http://p"}},
         "✅ Made\n🌐 Live: https://l\n👁 Preview: http://p"},
        {Json{{"success", true}, {"github_url", "https://g"}}, "✅ Done!\n🐙 GitHub: https://g"},
        {Json{{"success", false}}, "❌ Hexaloom error"},
        {Json{{"success", false}, {"message", "❌ already marked"}}, "❌ ❌ already marked"},
        {Json{{"message", "no flag"}, {"live_url", "https://l"}}, "❌ no flag"},
    };
    for (const Case& c : cases) EXPECT_EQ(ovix::Handoff::_format_hexaloom_result(c.map), c.text) << c.map.dump();
}

TEST_F(Handoff, BuilderFailuresResetBusyDisplaysAndAskForHelp) {
    rig->make();
    rig->hall->answer = Json{{"message", "no success key"}};
    h()._on_user_msg_hexaloom("hexaloom deploy");
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rec().with("send:"), QStringList({kHandoffFailure}));
    EXPECT_TRUE(rec().all().contains("badge:0:❌ no success key"));

    // A builder that throws still ends the job: red badge, displays idle, failure instruction.
    rec().clear();
    rig->hall->raise = true;
    zuvo::test::LogCapture log;
    h()._on_user_msg_hexaloom("hexaloom deploy");
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rec().all().mid(4), QStringList({"badge:0:❌ builder crashed", "orb:idle", "status:standby|STANDBY",
                                              "building:0|", "send:" + kHandoffFailure}));
}

TEST_F(Handoff, BuilderStandsBackForMissingBuilderStudioAndCoderJobs) {
    rig->make();
    h()._on_user_msg_hexaloom("just chatting");  // no builder command
    rig->mods.set_HAS_ZUVO_CODER(true);
    h()._on_user_msg_hexaloom("hexaloom website bana do");  // left to the studio
    rig->mods.set_HAS_ZUVO_CODER(false);
    h()._zuvo_coder_running = true;
    h()._on_user_msg_hexaloom("hexaloom status");
    h()._zuvo_coder_running = false;
    rig->mods.set_HAS_HEXALOOM(false);
    h()._on_user_msg_hexaloom("hexaloom status");
    QCoreApplication::processEvents();
    EXPECT_TRUE(rec().all().isEmpty()) << rec().all().join("\n").toStdString();
    EXPECT_TRUE(rig->hall->rec.all().isEmpty());
}

TEST_F(Handoff, QuickReplyAndLaterAlarmAreShownAndSpoken) {
    rig->make();
    rig->quick.route = [](const QString& t) -> std::optional<QString> {
        if (t == "time kya hai") return QStringLiteral("10:30 baje hain");
        return std::nullopt;
    };
    h()._on_user_msg_quick("time kya hai");
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rig->quick.rec.all(), QStringList({"Quick-Feature:time kya hai"}));
    EXPECT_EQ(rec().all(), QStringList({"sys:10:30 baje hain", "send:" + kQuick + "10:30 baje hain"}));

    // The notifier handed over keeps working for alarms from the quick features' own thread.
    rec().clear();
    quenlo::Notify n;
    {
        QMutexLocker l(&rig->quick.m);
        n = rig->quick.last_notify;
    }
    ASSERT_TRUE(bool(n));
    std::thread([n]() { n("⏰ Alarm: chai"); }).join();
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rec().all(), QStringList({"sys:⏰ Alarm: chai", "send:" + kQuick + "⏰ Alarm: chai"}));

    // Shown without speaking.
    rec().clear();
    QCoreApplication::postEvent(rig->host.window, new ovix::QuickEvent("silent", false));
    QCoreApplication::processEvents();
    EXPECT_EQ(rec().all(), QStringList({"sys:silent"}));
}

TEST_F(Handoff, QuickNoAnswerErrorsAndWebsiteRequestsStaySilent) {
    rig->make();
    rig->quick.route = [](const QString& t) -> std::optional<QString> {
        if (t == "boom") throw std::runtime_error("route broke");
        return QString();
    };
    zuvo::test::LogCapture log;
    h()._on_user_msg_quick("nothing matches");
    h()._on_user_msg_quick("boom");
    h()._on_user_msg_quick("ek website bana do");  // a website request never reaches the router
    h()._on_user_msg_quick("");
    ASSERT_TRUE(zuvo::test::wait_until([&]() { return log.contains("[QUICK] route broke"); }));
    ASSERT_TRUE(zuvo::test::wait_until([&]() { return rig->quick.rec.all().size() == 2; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(rec().all().isEmpty());
}

TEST_F(Handoff, OneUtteranceStartsBuilderAndQuickRouter) {
    rig->make();
    rig->quick.route = [](const QString&) -> std::optional<QString> { return QStringLiteral("quick says hi"); };
    h()._zuvo_coder_running = true;  // a studio job: the builder stands back, the router does not
    h()._on_user_msg_hexaloom("hexaloom status batao");
    h()._on_user_msg_quick("hexaloom status batao");
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_TRUE(rig->hall->rec.all().isEmpty());
    h()._zuvo_coder_running = false;
    rec().clear();
    h()._on_user_msg_hexaloom("hexaloom status batao");
    h()._on_user_msg_quick("hexaloom status batao");
    ASSERT_TRUE(rig->wait_for("send:", 2));
    EXPECT_TRUE(rec().all().contains("sys:quick says hi"));
    EXPECT_TRUE(rec().all().contains("badge:1:✅ Site bani"));
}

TEST_F(Handoff, EventsWithoutWorkerAndAfterTheWindowIsGone) {
    rig->host.worker = false;
    rig->make();
    QCoreApplication::postEvent(rig->host.window, new ovix::HexaloomEvent("x", true));
    QCoreApplication::postEvent(rig->host.window, new ovix::QuickEvent("y"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rec().all(), QStringList({"badge:1:x", "orb:idle", "status:standby|STANDBY", "building:0|", "sys:y"}));

    // A notifier kept by the quick features after the window closed posts nothing.
    quenlo::Notify n = h().quick_notifier();
    delete rig->host.window;
    rig->host.window = nullptr;
    n("late alarm");
    QCoreApplication::processEvents();
    SUCCEED();
}

// ---- website requests and the code studio ----

TEST_F(Handoff, GrowingTranscriptStartsOneStudioJob) {
    rig->make();
    std::vector<std::tuple<QString, QString, bool>> deploys;
    h().deploy_dir = [&](const QString& d, const QString& r, bool a) { deploys.emplace_back(d, r, a); };
    h()._on_user_live_website("website bana");  // two words: never
    EXPECT_TRUE(rig->host.studio_.briefs.isEmpty());
    h()._on_user_live_website("website bana do");
    h()._on_user_live_website("website bana do mere liye");
    h()._on_user_msg_website("website bana do mere liye");
    EXPECT_EQ(rig->host.studio_.briefs, QStringList({"website bana do"}));
    EXPECT_TRUE(h()._zuvo_coder_running);
    EXPECT_EQ(rec().all(), QStringList({"badge:1:⚡ ZUVO Coder: website bana do...", "status:hexaloom|ZUVO CODER ⬡",
                                        "orb:hexaloom", "building:1|Coding...", "page:studio"}));

    rec().clear();
    rig->host.studio_.finish("/tmp/Projects/Studio/website-bana-do-1215-101010/");
    EXPECT_FALSE(h()._zuvo_coder_running);
    EXPECT_EQ(rec().all(), QStringList({"orb:idle", "status:standby|STANDBY", "building:0|",
                                        "badge:1:✅ Website ready: website-bana-do-1215-101010",
                                        "send:ZUVO Coder ne website successfully bana di (alag HTML/CSS/JS files, "
                                        "review aur fix ke saath). User ko warmly congratulate karo aur poocho aur "
                                        "kya badalna hai!"}));
    ASSERT_EQ(deploys.size(), 1u);
    EXPECT_EQ(std::get<1>(deploys[0]), "website-bana-do-1215-101010");
    EXPECT_TRUE(std::get<2>(deploys[0]));

    // The same two words pass as a final transcript.
    h()._on_user_msg_website("website banao");
    EXPECT_EQ(rig->host.studio_.briefs.last(), "website banao");

    // Checks still failing at the end are told as what they are, never as a plain success.
    rec().clear();
    rig->host.studio_.engine_obj.setProperty("issues_left",
                                             QStringList({"index.html: <title> missing", "style.css: almost empty"}));
    rig->host.studio_.finish("/tmp/Projects/Studio/website-banao-1215-101011");
    const QStringList seen = rec().all();
    EXPECT_TRUE(seen.contains("badge:0:⚠️ Website ready, par 2 check fail: website-banao-1215-101011"))
        << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.filter("successfully").isEmpty()) << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.last().endsWith("Bache hue checks:\n- index.html: <title> missing\n- style.css: almost empty"))
        << seen.join('\n').toStdString();
}

TEST_F(Handoff, ForcedAndRefusedAndPageStartedJobs) {
    rig->make();
    bool deployed = false;
    h().deploy_dir = [&](const QString&, const QString&, bool) { deployed = true; };
    EXPECT_FALSE(h()._trigger_zuvo_coder("ek todo app"));
    EXPECT_TRUE(h()._trigger_zuvo_coder("ek todo app", true));
    EXPECT_FALSE(h()._trigger_zuvo_coder("doosra kaam", true));  // the studio works
    EXPECT_EQ(rig->host.studio_.briefs, QStringList({"ek todo app"}));

    // A job started on the studio page itself: displays reset, nothing else.
    h()._zuvo_coder_running = false;
    rec().clear();
    rig->host.studio_.finish("/p/site-x");
    EXPECT_EQ(rec().all(), QStringList({"orb:idle", "status:standby|STANDBY", "building:0|"}));
    EXPECT_FALSE(deployed);

    // A brief the studio refuses clears the busy flag and every busy display.
    rec().clear();
    rig->host.studio_.accept = false;
    EXPECT_FALSE(h()._trigger_zuvo_coder("website bana do"));
    EXPECT_FALSE(h()._zuvo_coder_running);
    EXPECT_EQ(rec().all().mid(5), QStringList({"orb:idle", "status:standby|STANDBY", "building:0|"}));
}

TEST_F(Handoff, SilentEndOfAHandedOverJobClearsBusyFlag) {
    rig->make();
    rig->host.studio_.starts_working = false;  // the agent is missing: taken, yet no report follows
    EXPECT_TRUE(h()._trigger_zuvo_coder("website bana do"));
    EXPECT_TRUE(h()._zuvo_coder_running);
    ASSERT_TRUE(zuvo::test::wait_until([&]() { return !h()._zuvo_coder_running; }));
    EXPECT_EQ(rec().all().mid(5), QStringList({"orb:idle", "status:standby|STANDBY", "building:0|"}));

    // A job stopped on the page ends the same way; a running one keeps the flag.
    rig->host.studio_.starts_working = true;
    EXPECT_TRUE(h()._trigger_zuvo_coder("website bana do"));
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_TRUE(h()._zuvo_coder_running);
    rig->host.studio_.working = false;
    ASSERT_TRUE(zuvo::test::wait_until([&]() { return !h()._zuvo_coder_running; }));
}

TEST_F(Handoff, StudioErrorIsCutAndNotSpoken) {
    rig->make();
    h()._trigger_zuvo_coder("website bana do");
    rec().clear();
    rig->host.studio_.fail(QString(150, QLatin1Char('e')));
    EXPECT_FALSE(h()._zuvo_coder_running);
    EXPECT_EQ(rec().all(), QStringList({"orb:idle", "status:standby|STANDBY", "building:0|",
                                        "error:ZUVO Coder Error: " + QString(100, QLatin1Char('e'))}));
}

// ---- sidebar tools and the manual builder prompt ----

TEST_F(Handoff, SidebarToolKeys) {
    auto& parts = rig->make();
    QString title, text;
    on_modal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box) {
            title = box->windowTitle();
            text = box->text();
        }
        w->close();
    });
    parts.sidebar_tools->_on_sidebar_tool("translator");
    EXPECT_EQ(title, "Coming Soon");
    EXPECT_EQ(text, "Translator abhi build nahi hua hai — jald aa raha hai!");
    on_modal([&](QWidget* w) {
        text = qobject_cast<QMessageBox*>(w) ? qobject_cast<QMessageBox*>(w)->text() : QString();
        w->close();
    });
    parts.sidebar_tools->_on_sidebar_tool("weather_bot");
    EXPECT_EQ(text, "weather_bot abhi build nahi hua hai — jald aa raha hai!");

    parts.sidebar_tools->_on_sidebar_tool("settings");
    parts.sidebar_tools->_on_sidebar_tool("zuvo_coder");
    EXPECT_EQ(rec().all(), QStringList({"api_change", "page:studio"}));
    EXPECT_EQ(rig->host.studio_.focus, 1);
}

TEST_F(Handoff, ManualBuilderPrompt) {
    auto& parts = rig->make();
    QString asked;
    QString answer = QStringLiteral("   hexaloom ka status  ");
    bool ok = true;
    parts.sidebar_tools->ask_text = [&](QWidget*, const QString& title, const QString& label, bool* o) {
        asked = title + "|" + label;
        *o = ok;
        return answer;
    };
    parts.sidebar_tools->_open_hexaloom_prompt();
    EXPECT_EQ(asked, "Hexaloom AI|Command batao (e.g. \"website ka status batao\", \"redeploy karo\", \"preview dikhao\")");
    EXPECT_EQ(rec().all().mid(0, 4), QStringList({"badge:1:Hexaloom command: hexaloom ka status...",
                                                  "status:hexaloom|HEXALOOM ⬡", "orb:hexaloom", "building:1|Working..."}));
    ASSERT_TRUE(rig->wait_for("send:"));
    EXPECT_EQ(rig->hall->rec.all(), QStringList({"Hexaloom-Manual:hexaloom ka status|noparent"}));
    EXPECT_EQ(rec().with("badge:").last(), "1:✅ Site bani");

    // Cancel, or only blanks: nothing.
    rec().clear();
    ok = false;
    parts.sidebar_tools->_open_hexaloom_prompt();
    ok = true;
    answer = "   ";
    parts.sidebar_tools->_open_hexaloom_prompt();
    EXPECT_TRUE(rec().all().isEmpty());

    // While the coding agent builds: only the notice, no input.
    asked.clear();
    parts.handoff->_zuvo_coder_running = true;
    QString notice;
    on_modal([&](QWidget* w) {
        notice = qobject_cast<QMessageBox*>(w) ? qobject_cast<QMessageBox*>(w)->text() : QString();
        w->close();
    });
    parts.sidebar_tools->_open_hexaloom_prompt();
    EXPECT_EQ(notice, "ZUVO Coder abhi kaam kar raha hai — thoda ruko.");
    EXPECT_TRUE(asked.isEmpty());

    // Builder missing: the warning only.
    rig->mods.set_HAS_HEXALOOM(false);
    on_modal([&](QWidget* w) {
        notice = qobject_cast<QMessageBox*>(w) ? qobject_cast<QMessageBox*>(w)->text() : QString();
        w->close();
    });
    parts.sidebar_tools->_open_hexaloom_prompt();
    EXPECT_EQ(notice, "Hexaloom is not available in this build.");
    EXPECT_TRUE(asked.isEmpty());
}

}  // namespace
