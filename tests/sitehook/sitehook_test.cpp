#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

#include "fennick/chat_widget.h"
#include "live/gemini_worker.h"
#include "sitehook/sitehook.h"
#include "skelda/header_bar.h"
#include "skelda/home_hero.h"
#include "window_fixture.h"
#include "zuvo/text.h"

using ovix::OVIXWindow;
using zuvo::Json;

namespace {

// What the fake builder answers and sees; shared with the test.
struct Script {
    std::mutex m;
    QStringList commands;
    std::vector<QWidget*> parents;
    Json answer;
};

// The header statuses that the patch sets (the live session sets others of its own).
QStringList statuses(const QSignalSpy& spy) {
    QStringList out;
    for (const QList<QVariant>& args : spy) {
        const QString pair = args.at(0).toString() + "|" + args.at(1).toString();
        // The window itself also sets "standby": only what follows the patch's own status counts.
        if (pair.contains("HEXALOOM") || (!out.isEmpty() && pair == "standby|STANDBY")) out << pair;
    }
    return out;
}

class FakeHall : public sitehall::Sitehall {
public:
    explicit FakeHall(std::shared_ptr<Script> s) : s_(std::move(s)) {}
    bool is_hexaloom_command(const QString& c) override { return c.contains("website"); }
    Json handle_command(const QString& c, QWidget* parent) override {
        std::lock_guard<std::mutex> l(s_->m);
        s_->commands << c;
        s_->parents.push_back(parent);
        return s_->answer;
    }
    sitehall::Repolink* _github() override { return nullptr; }
    sitehall::HostingDeploy* _vercel() override { return nullptr; }

private:
    std::shared_ptr<Script> s_;
};

class FakeComponent : public sitehall::Module {
public:
    explicit FakeComponent(std::shared_ptr<Script> s) : s_(std::move(s)) {}
    std::unique_ptr<sitehall::Sitehall> make_sitehall() override { return std::make_unique<FakeHall>(s_); }
    int made = 0;

private:
    std::shared_ptr<Script> s_;
};

// A window that notes, in order, what it sends the live session and the outcome events it gets.
class RecordingWindow : public OVIXWindow {
public:
    using OVIXWindow::OVIXWindow;
    QStringList log;
    void send_text(const QString& text) override {
        log << "send:" + text;
        OVIXWindow::send_text(text);
    }

protected:
    void customEvent(QEvent* event) override {
        if (auto* hx = dynamic_cast<sitehook::HXEvent*>(event)) log << "event:" + hx->msg;
        OVIXWindow::customEvent(event);
    }
};

class Patch : public window_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        saved = OVIXWindow::class_hooks();
        script->answer = Json::parse(R"({"success": true, "message": "✅ 'chai' created and deployed!", "project_name": "chai",
            "preview_url": "http://localhost:8000", "github_url": "https://github.com/zuvo/chai", "live_url": "https://chai.example.app"})");
    }
    void TearDown() override {
        WindowTest::TearDown();
        OVIXWindow::class_hooks() = saved;
    }
    std::unique_ptr<OVIXWindow> make_window(std::optional<QString> key, ovix::Modules* mods, const ovix::WindowTiming& t,
                                            ovix::WorkerPrepare prepare) override {
        return std::make_unique<RecordingWindow>(key, mods, t, std::move(prepare));
    }
    void patch() {
        sitehook::apply_hexaloom_patch_to_window(OVIXWindow::class_hooks(), [this](QString*) { return &component; });
    }
    RecordingWindow& rw() { return static_cast<RecordingWindow&>(*win); }
    void say(const QString& text) { emit win->_worker()->sig_user_msg(text); }
    int hexaloom_lines() const {
        int n = 0;
        for (const QString& l : chat()) n += l.startsWith("🌐 Hexaloom: ");
        return n;
    }
    bool wait_event(int count = 1) {
        return zuvo::test::wait_until([&] {
            int n = 0;
            for (const QString& l : rw().log) n += l.startsWith("event:");
            return n >= count;
        }, 10000);
    }

    OVIXWindow::ClassHooks saved;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    FakeComponent component{script};
};

TEST_F(Patch, ARecognisedCommandRunsAndTellsTheModelBeforeTheChat) {
    patch();
    EXPECT_TRUE(logs->contains("[Hexaloom] ✅ Patch applied to OVIXWindow"));
    build();
    QSignalSpy status(win->_topbar(), &skelda::HeaderBar::sig_status_text);
    const QString thirty = "make me a website for chai now";  // 30 characters
    ASSERT_EQ(zuvo::len_chars(thirty), 30);
    say(thirty);
    EXPECT_TRUE(chat().contains("🌐 Hexaloom: " + thirty + "..."));
    EXPECT_EQ(statuses(status), QStringList{"thinking|HEXALOOM ⚙"});
    EXPECT_EQ(win->_orb()->state, "thinking");

    ASSERT_TRUE(wait_event());
    const QString line = "✅ Deployed!\nLive: https://chai.example.app\nGitHub: https://github.com/zuvo/chai";
    EXPECT_EQ(rw().log, (QStringList{"send:Website banaya aur deploy kiya! Live URL: https://chai.example.app. QR code bhi "
                                     "show ho gaya. User ko congratulate karo!",
                                     "event:" + line}));
    EXPECT_TRUE(chat().contains(line));
    const QStringList seen = statuses(status);
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.mid(0, 2), (QStringList{"thinking|HEXALOOM ⚙", "standby|STANDBY"}));
    EXPECT_EQ(win->_orb()->state, "idle");
    std::lock_guard<std::mutex> l(script->m);
    EXPECT_EQ(script->commands, QStringList{thirty});
    EXPECT_EQ(script->parents, std::vector<QWidget*>{win.get()});
}

TEST_F(Patch, OtherMessagesAreLeftAlone) {
    patch();
    build();
    QSignalSpy status(win->_topbar(), &skelda::HeaderBar::sig_status_text);
    const QString orb = win->_orb()->state;
    say("how is the weather today");
    zuvo::test::wait_until([] { return false; }, 200);
    EXPECT_EQ(hexaloom_lines(), 0);
    EXPECT_TRUE(statuses(status).isEmpty());
    EXPECT_EQ(win->_orb()->state, orb);
    std::lock_guard<std::mutex> l(script->m);
    EXPECT_TRUE(script->commands.isEmpty());
}

TEST_F(Patch, LongCommandsMissingAddressesAndFailures) {
    patch();
    build();
    const QString long_text = "website " + QString(112, QChar(0x0939));  // 120 characters, Devanagari
    script->answer = Json::parse(R"({"success": true, "message": "Status: 'chai'", "live_url": ""})");
    say(long_text);
    EXPECT_TRUE(chat().contains("🌐 Hexaloom: " + long_text.left(50) + "..."));
    ASSERT_TRUE(wait_event(1));
    EXPECT_EQ(rw().log.last(), "event:✅ Deployed!\nLive: \nGitHub: —");
    EXPECT_EQ(rw().log.first(), "send:Website banaya aur deploy kiya! Live URL: . QR code bhi show ho gaya. User ko congratulate karo!");

    const std::string message = "❌ " + std::string(198, 'e');
    script->answer = Json{{"success", false}, {"message", message}};
    rw().log.clear();
    say("website please");
    ASSERT_TRUE(wait_event(1));
    const QString m = zuvo::qs(message);
    EXPECT_EQ(rw().log, (QStringList{"send:Hexaloom error: " + zuvo::cut_chars(m, 80) + ". Help karo.", "event:❌ " + m}));
    EXPECT_EQ(zuvo::len_chars(m), 200);

    script->answer = Json{{"success", true}};
    rw().log.clear();
    say("website three");
    ASSERT_TRUE(wait_event(1));
    EXPECT_EQ(rw().log, (QStringList{"send:Website banaya aur deploy kiya! Live URL: deploy ho rahi hai. QR code bhi show "
                                     "ho gaya. User ko congratulate karo!",
                                     "event:✅ Deployed!\nLive: —\nGitHub: —"}));
}

TEST_F(Patch, OncePerMessageAfterAWorkerRestart) {
    patch();
    build();
    win->_restart_worker();
    ASSERT_GE(made(), 2);
    say("a website for my cafe");
    ASSERT_TRUE(wait_event(1));
    zuvo::test::wait_until([] { return false; }, 200);
    EXPECT_EQ(hexaloom_lines(), 1);
    std::lock_guard<std::mutex> l(script->m);
    EXPECT_EQ(script->commands.size(), 1);
}

TEST_F(Patch, OtherEventsReachTheHandlingTheClassHadBefore) {
    const auto other = QEvent::Type(QEvent::registerEventType());
    int others = 0, outcomes = 0;
    OVIXWindow::class_hooks().custom_event = [&](OVIXWindow&, QEvent* e) {
        others += e->type() == other;
        outcomes += dynamic_cast<sitehook::HXEvent*>(e) != nullptr;
        return false;
    };
    patch();
    build();
    QCoreApplication::postEvent(win.get(), new QEvent(other));
    say("website now");
    ASSERT_TRUE(wait_event(1));
    QCoreApplication::sendPostedEvents(win.get());
    EXPECT_EQ(others, 1);
    EXPECT_EQ(outcomes, 0) << "the outcome event is the patch's alone";
}

TEST_F(Patch, MissingComponentLeavesTheClassAlone) {
    sitehook::apply_hexaloom_patch_to_window(OVIXWindow::class_hooks(), [](QString* error) -> sitehall::Module* {
        *error = "no sitehall in modules";
        return nullptr;
    });
    EXPECT_TRUE(logs->contains("[Hexaloom] Not available: no sitehall in modules"));
    EXPECT_FALSE(OVIXWindow::class_hooks().after_start_worker);
    EXPECT_FALSE(OVIXWindow::class_hooks().custom_event);

    QTemporaryDir empty;
    qputenv("ZUVO_MODULES_DIR", empty.path().toUtf8());
    sitehook::apply_hexaloom_patch_to_window(OVIXWindow::class_hooks());
    qunsetenv("ZUVO_MODULES_DIR");
    EXPECT_EQ(logs->lines().filter("[Hexaloom] Not available: ").size(), 2);
    EXPECT_FALSE(OVIXWindow::class_hooks().after_start_worker);
}

TEST(Printout, StepsOneToThree) {
    const QStringList lines = sitehook::printout().split('\n');
    const QString rule(60, '=');
    const QStringList one = QString::fromUtf8(sitehook::STEP_1_IMPORT).split('\n');
    const QStringList two = QString::fromUtf8(sitehook::STEP_2_WORKER).split('\n');
    const QStringList three = QString::fromUtf8(sitehook::STEP_3_METHOD).split('\n');
    QStringList want;
    want << "Hexaloom Integration Patch — Documentation:" << one << "" << rule << "STEP 2 — In _start_worker():" << two << ""
         << rule << "STEP 3 — New method:" << three << "";
    EXPECT_EQ(lines, want);
    EXPECT_FALSE(sitehook::printout().contains(QString::fromUtf8(sitehook::STEP_4_EVENT)));
}

}  // namespace
