// The main window's live session: replacements on a switch, persona, typed input reaching the
// fake live server, voice controls, home actions and close.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "fennick/chat_widget.h"
#include "live/live_settings.h"
#include "lumbrel/bus.h"
#include "lumbrel/voice_page.h"
#include "sentrel_api.h"
#include "skelda/chips_row.h"
#include "skelda/header_bar.h"
#include "skelda/home_quick_tools.h"
#include "skelda/home_activity.h"
#include "skelda/home_hero.h"
#include "skelda/input_bar.h"
#include "skelda/mode_bar.h"
#include "skelda/status_bar.h"
#include "startup/keys.h"
#include "startup/persona.h"
#include "tuneset/tuneset.h"
#include "window_fixture.h"
#include "zuvo/text.h"

using namespace ovix;
using window_test::TEST_KEY;
using window_test::WindowTest;

namespace {

class WindowSession : public WindowTest {
protected:
    // Runs the event loop for `ms` (for checking that something does NOT happen).
    void idle(int ms) {
        QElapsedTimer t;
        t.start();
        zuvo::test::wait_until([&] { return t.elapsed() >= ms; }, ms + 1000);
    }
    // The texts the user sent to the model as complete turns, on connection `conn`.
    QStringList turns_sent(int conn) const {
        QStringList out;
        for (const zuvo::Json& m : server->messages(conn))
            if (m.contains("clientContent"))
                for (const zuvo::Json& t : m["clientContent"]["turns"])
                    out << zuvo::qs(t["parts"][0]["text"].get<std::string>());
        return out;
    }
};

TEST_F(WindowSession, ModelSwitchStopsAtOnceAndStartsAfterItsDelay) {
    timing.model_switch_ms = 300;
    build(false);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return server->upgraded_count() >= 1; }, 10000));
    QPointer<GeminiWorker> first = win->_worker();
    win->_on_model_switch("3.1");  // current: nothing
    win->_on_model_switch("bogus");
    EXPECT_EQ(made(), 1);
    EXPECT_TRUE(first->running());

    QElapsedTimer t;
    t.start();
    win->_on_model_switch("native");
    EXPECT_FALSE(first->running());  // stopped at once
    EXPECT_EQ(made(), 1);
    EXPECT_TRUE(win->replacement_pending());
    EXPECT_TRUE(chat().contains("⚡ Voice model → 2.5 Flash Native Audio (v1alpha) — reconnecting..."));
    EXPECT_EQ(tuneset::get("live_model"), "native");
    EXPECT_EQ(LIVE_MODEL_KEY.get(), "native");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return made() == 2; }, 5000));
    EXPECT_GE(t.elapsed(), 290);
    EXPECT_NE(win->_worker(), first.data());
    EXPECT_FALSE(chat().contains("✅ New mic/speaker active!"));
    // The new session opens on the new model.
    ASSERT_TRUE(zuvo::test::wait_until([&] { return server->upgraded_count() >= 2; }, 10000));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !server->connections().back().setup.isEmpty(); }, 10000));
    zuvo::Json setup;
    ASSERT_TRUE(zuvo::json_parse(server->connections().back().setup.toStdString(), setup));
    EXPECT_EQ(setup["setup"]["model"], "models/gemini-2.5-flash-native-audio-latest");
    // The old worker's late messages reach nothing.
    if (first) emit first->sig_sys_msg("late line of the old worker");
    EXPECT_FALSE(chat().contains("late line of the old worker"));
}

TEST_F(WindowSession, ReplacementsMergeCarryMicAndPersonaAndNeverStartAfterClose) {
    build(false);
    win->_on_mute();
    win->_on_mode();  // formal persona
    ASSERT_EQ(win->_mode(), "normal");
    EXPECT_EQ(workers[0]->_prompt(), modules->PLAINCUE());
    win->_on_voice();
    win->_apply_devices(3, 4);  // joins the pending replacement
    EXPECT_EQ(MIC_DEVICE.get(), std::optional<int>(3));
    EXPECT_EQ(SPK_DEVICE.get(), std::optional<int>(4));
    EXPECT_EQ(CURRENT_VOICE.get(), "male");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return made() == 2; }, 5000));
    idle(timing.voice_switch_ms * 2);
    EXPECT_EQ(made(), 2);  // one replacement for both switches
    GeminiWorker* w = win->_worker();
    EXPECT_FALSE(w->mic_on());  // muted stays muted
    EXPECT_EQ(w->_prompt(), modules->PLAINCUE());
    const QStringList c = chat();
    EXPECT_TRUE(c.contains("Voice → Male — reconnecting..."));
    EXPECT_TRUE(c.contains("🎙 Mic changed → reconnecting..."));
    EXPECT_EQ(c.count("✅ New mic/speaker active!"), 1);

    // A replacement pending at close never starts.
    win->_on_voice();
    EXPECT_EQ(CURRENT_VOICE.get(), "female");
    win->close();
    EXPECT_TRUE(win->closed());
    EXPECT_FALSE(win->replacement_pending());
    idle(timing.voice_switch_ms * 3);
    EXPECT_EQ(made(), 2);
    for (const auto& p : workers)
        if (p) {
            EXPECT_FALSE(p->running());
        }
}

TEST_F(WindowSession, PersonaGoesToTheRunningWorker) {
    build(false);
    GeminiWorker* w = win->_worker();
    w->set_greeted_once(true);
    win->_on_mode();
    EXPECT_EQ(w->_prompt(), modules->PLAINCUE());
    EXPECT_FALSE(w->_greeted_once());
    win->_on_mode();
    EXPECT_EQ(win->_mode(), "ZUVO");
    EXPECT_EQ(w->_prompt(), modules->ovix_PROMPT());
    EXPECT_EQ(made(), 1);
    const QStringList c = chat();
    const int a = c.indexOf("🔄 Mode: Normal 👔"), b = c.indexOf("🔄 Mode: ZUVO 🌸");
    EXPECT_GE(a, 0);
    EXPECT_GT(b, a);
}

TEST_F(WindowSession, KeyChange) {
    build(false);
    std::optional<QString> answer;
    QString shown = "none yet";
    win->dialogs().api_key = [&](QWidget*, const QString& current) {
        shown = current;
        return answer;
    };
    win->_on_api_change();  // cancelled
    EXPECT_EQ(shown, TEST_KEY);  // the key in use, from the environment, though the window was given none
    answer = QString();
    win->_on_api_change();  // empty
    EXPECT_TRUE(chat().contains("⚠️  ❌ API key cannot be empty!"));
    EXPECT_TRUE(workers[0]->running());
    EXPECT_EQ(win->API_KEY(), TEST_KEY);
    answer = QStringLiteral("new-key-77");
    win->_on_api_change();
    EXPECT_EQ(win->API_KEY(), "new-key-77");
    EXPECT_EQ(win->_api_key(), QString("new-key-77"));
    EXPECT_EQ(qgetenv("GEMINI_API_KEY"), "new-key-77");
    EXPECT_FALSE(workers[0]->running());
    ASSERT_TRUE(zuvo::test::wait_until([&] { return made() == 2; }, 5000));
    const QStringList c = chat();
    EXPECT_TRUE(c.contains("🔑 API key updated → reconnecting..."));
    EXPECT_TRUE(c.contains("✅ New mic/speaker active!"));
}

TEST_F(WindowSession, AnUnreadableCredentialStoreIsToldWhenNoKeyIsFound) {
    qunsetenv("GEMINI_API_KEY");
    home().keys().fail_reads = true;
    build(false);
    EXPECT_EQ(win->API_KEY(), "");
    EXPECT_EQ(chat().count("⚡ " + ovix::KEY_STORE_UNREADABLE_TEXT), 1) << chat().join('\n').toStdString();
    win->close();
    win.reset();
    // With a key from elsewhere nothing is said.
    qputenv("GEMINI_API_KEY", TEST_KEY);
    build(false);
    EXPECT_EQ(chat().count("⚡ " + ovix::KEY_STORE_UNREADABLE_TEXT), 0);
}

TEST_F(WindowSession, TypedTextReachesTheLiveSession) {
    build(false);
    ASSERT_TRUE(wait_connected());
    win->_input()->edit->setText("   ");
    win->_input()->_send();
    const int entries = chat().size();
    win->bus()->prompt("  \t ");
    EXPECT_EQ(chat().size(), entries);
    EXPECT_EQ(win->_pages()->currentIndex(), 0);

    win->_input()->edit->setText("  Namaste ZUVO  ");
    win->_input()->_send();
    EXPECT_TRUE(chat().contains("Namaste ZUVO"));
    EXPECT_EQ(win->_recent()->_items.front().text, "You: Namaste ZUVO");
    EXPECT_EQ(win->_pages()->currentIndex(), 1);  // the chat page
    emit win->_chips()->sig_chip("Chat with me");  // a chip of the row is typed text
    // The worker's own greeting may be among the turns: wait for both typed ones.
    const QRegularExpression typed("^(Namaste ZUVO|Chat with me)$");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return turns_sent(0).filter(typed).size() >= 2; }, 10000));
    ASSERT_EQ(turns_sent(0).filter(typed), QStringList({"Namaste ZUVO", "Chat with me"}));
    // The answer comes back into the chat as the assistant's bubble.
    server->send(0, zuvo::Json{{"serverContent", {{"outputTranscription", {{"text", "Haan ji, "}}}}}});
    server->send(0, zuvo::Json{{"serverContent", {{"outputTranscription", {{"text", "bolo!"}}}}}});
    server->send(0, zuvo::Json{{"serverContent", {{"turnComplete", true}}}});
    EXPECT_TRUE(zuvo::test::wait_until([&] { return chat().contains("Haan ji, bolo!"); }, 10000)) << chat().join("\n").toStdString();
    // The turn ends in standby (its status may trail the bubble).
    EXPECT_TRUE(zuvo::test::wait_until([&] { return win->_orb()->state == "idle"; }, 10000)) << win->_orb()->state.toStdString();
}

// The pill reads Offline while no session is open: connecting, after a failure, reconnecting,
// and while a replacement worker starts; Online once a session is set up.
TEST_F(WindowSession, ThePillIsOfflineWhileNoSessionIsOpen) {
    build(false);
    auto pill = [&] { return win->_topbar()->_otxt->text(); };
    EXPECT_EQ(pill(), "Offline");  // connecting
    ASSERT_TRUE(wait_connected());
    EXPECT_EQ(pill(), "Online");
    GeminiWorker* w = win->_worker();
    struct Step {
        std::function<void()> signal;
        const char* pill;
    };
    const Step steps[] = {
        {[&] { emit w->sig_connected(false); }, "Offline"},
        {[&] { emit w->sig_status("standby", "RECONNECTING (1)..."); }, "Offline"},
        {[&] { emit w->sig_status("listening", "LISTENING"); }, "Offline"},
        {[&] { emit w->sig_connected(true); }, "Offline"},  // the socket is open, the setup is not done
        {[&] { emit w->sig_status("standby", "STANDBY"); }, "Online"},
        {[&] { emit w->sig_connected(true); }, "Online"},  // a set-up session renewing itself
        {[&] { emit w->sig_status("error", "BAD API KEY"); }, "Offline"},
        {[&] { emit w->sig_status("standby", "STANDBY"); }, "Online"},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.signal();
        EXPECT_EQ(pill(), s.pill) << i++;
    }
    EXPECT_EQ(win->_statusbar()->_last.second, "STANDBY");  // the labels still reach the status bar
    win->_on_model_switch("native");  // the worker is replaced: a new session must be set up
    EXPECT_EQ(pill(), "Offline");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return made() == 2; }, 5000));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return pill() == "Online"; }, 10000));
}

// Typed text with no session set up is shown and then said not to have gone; nothing of it
// goes out later. With the session up it goes out and nothing is said.
TEST_F(WindowSession, TypedTextWithoutASessionIsSaidNotToBeSent) {
    build(false);
    const QString not_sent = "⚠️  " + ovix::TYPED_NOT_SENT_TEXT;
    ASSERT_NE(win->link(), OVIXWindow::Link::up);
    win->_on_send_text("pehla message");
    QStringList c = chat();
    ASSERT_GE(c.size(), 2);
    EXPECT_EQ(c.mid(c.size() - 2), QStringList({"pehla message", not_sent}));
    ASSERT_TRUE(wait_connected());
    win->_on_send_text("doosra message");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return turns_sent(0).contains("doosra message"); }, 10000));
    EXPECT_FALSE(turns_sent(0).contains("pehla message"));
    EXPECT_EQ(chat().count(not_sent), 1);
    // The session drops: typing says so again.
    emit win->_worker()->sig_connected(false);
    win->_on_send_text("teesra message");
    c = chat();
    EXPECT_EQ(c.mid(c.size() - 2), QStringList({"teesra message", not_sent}));
}

TEST_F(WindowSession, ListeningModesAndMicrophone) {
    build(false);
    GeminiWorker* w = win->_worker();
    auto bar = [&] { return win->_statusbar()->_last.second; };
    win->_on_listen_mode("tap");
    EXPECT_EQ(win->_listen_mode(), "tap");
    EXPECT_EQ(w->listen_mode(), "tap");
    EXPECT_FALSE(win->mic_on());
    EXPECT_FALSE(w->mic_on());
    EXPECT_EQ(win->_orb()->state, "idle");
    EXPECT_EQ(win->_statusbar()->label->text(), "Tap to Talk — orb/mic dabao aur bolo");
    // Tap again: talk now.
    win->_on_listen_mode("tap");
    EXPECT_TRUE(win->mic_on());
    EXPECT_TRUE(w->mic_on());
    EXPECT_EQ(bar(), "LISTENING");
    win->_on_mic_toggle();  // tap mode: opens again
    EXPECT_TRUE(win->mic_on());
    EXPECT_TRUE(chat().contains("🎤 Mic active ×2")) << chat().join('\n').toStdString();  // one entry, counted
    // The worker closes its microphone after a turn.
    emit w->sig_mic_state(false);
    EXPECT_FALSE(win->mic_on());
    EXPECT_FALSE(win->_input()->_mic_on);
    EXPECT_EQ(bar(), "TAP TO TALK");
    emit w->sig_status("standby", "STANDBY");
    EXPECT_EQ(bar(), "STANDBY");
    win->_on_orb_tap();
    EXPECT_TRUE(win->mic_on());

    win->_on_listen_mode("stop");
    EXPECT_FALSE(win->mic_on());
    EXPECT_EQ(bar(), "MUTED 🔇");
    win->_on_orb_tap();
    EXPECT_TRUE(win->mic_on());
    EXPECT_EQ(win->_listen_mode(), "stop");
    win->_on_listen_mode("continuous");
    win->_on_mic_toggle();
    EXPECT_FALSE(win->mic_on());
    win->_on_mic_toggle();
    EXPECT_TRUE(win->mic_on());
    // The mode reaches the hero panel's mode bar from the voice page's request too.
    emit win->bus()->listen_mode("wake");
    EXPECT_EQ(w->listen_mode(), "wake");
    EXPECT_EQ(win->_statusbar()->label->text(), "Wake Word — 'ZUVO' bolke baat shuru karo");
}

TEST_F(WindowSession, CameraWithoutTheModule) {
    build(false);
    win->_on_camera();
    emit win->_input()->sig_image();
    // Asked twice at once, the line is one entry counted twice.
    const QStringList missing = chat().filter("⚠️  Camera Vision module missing — ");
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].endsWith(" ×2")) << missing[0].toStdString();
    EXPECT_EQ(win->_pages()->currentIndex(), 0);
}

TEST_F(WindowSession, HomeActions) {
    build(false);
    QStringList asked;
    std::optional<QString> text_answer;
    bool yes = false;
    win->dialogs().get_text = [&](const QString& title, const QString& label) {
        asked << title + "|" + label;
        return text_answer;
    };
    win->dialogs().ask_yes_no = [&](const QString& title, const QString& text) {
        asked << title + "|" + text;
        return yes;
    };
    QString file;
    win->dialogs().open_file = [&](const QString& caption) {
        asked << caption;
        return file;
    };
    auto last_recent = [&] { return win->_recent()->_items.front().text; };

    struct Chip {
        const char* text;
        int page;
    };
    for (const Chip& c : {Chip{"Chat with me", 1}, Chip{"Automate tasks", 5}, Chip{"Work with files", 6},
                          Chip{"And much more…", 4}, Chip{"Control your PC", 3}}) {
        emit win->_orb()->sig_chip(c.text);
        EXPECT_EQ(win->_pages()->currentIndex(), c.page) << c.text;
    }
    emit win->_orb()->sig_chip("Search the web");
    EXPECT_EQ(win->_input()->edit->text(), "Search the web for ");

    win->_on_quick_tool("open_app");  // cancelled
    text_answer = QStringLiteral("  notepad  ");
    win->_on_quick_tool("open_app");
    EXPECT_EQ(last_recent(), "You: Open notepad");
    win->_on_quick_tool("whatsapp");
    EXPECT_EQ(last_recent(), QString("You: WhatsApp par notepad ko message bhejna hai").left(34));
    win->_on_quick_tool("shutdown");  // answered No
    EXPECT_NE(last_recent(), "You: PC shutdown kar do");
    yes = true;
    win->_on_quick_tool("shutdown");
    EXPECT_EQ(last_recent(), "You: PC shutdown kar do");
    emit win->_quick()->sig_tool("screenshot");
    EXPECT_EQ(last_recent(), "You: Screenshot lo");
    const int n = chat().size();
    win->_on_quick_tool("settings");  // not a quick tool
    EXPECT_EQ(chat().size(), n);
    win->_on_quick_tool("view_all");
    EXPECT_EQ(win->_pages()->currentIndex(), 1);
    win->_on_attach();  // cancelled
    file = QStringLiteral("/tmp/report.pdf");
    win->_on_attach();
    EXPECT_TRUE(chat().contains("Is file ko dekho aur summarize karo: /tmp/report.pdf"));
    EXPECT_EQ(asked, QStringList({"Open App|Kaun sa app kholna hai?", "Open App|Kaun sa app kholna hai?",
                                  "WhatsApp|Kisko message bhejna hai? (naam/number)", "Shutdown|PC band kar dun?",
                                  "Shutdown|PC band kar dun?", "File chuno", "File chuno"}));
}

TEST_F(WindowSession, StartingTheSessionWarmsTheAppIndexThroughTheLauncherLoadedOnce) {
    qunsetenv("ZUVO_TEST_HOLTERN_WARM");
    build(true);
    EXPECT_EQ(qgetenv("ZUVO_TEST_HOLTERN_WARM"), "1");
    win->_start_worker();  // a replacement warms again through the same module
    EXPECT_EQ(qgetenv("ZUVO_TEST_HOLTERN_WARM"), "2");
    EXPECT_FALSE(logs->contains("[ZUVO] app index warm: "));
    qunsetenv("ZUVO_TEST_HOLTERN_WARM");
}

// The productivity tools' word about their stores (a damaged database kept aside) reaches the
// chat once, however often the session starts.
TEST_F(WindowSession, AProductivityNoticeIsSaidOnceInTheChat) {
    const QString notice = QStringLiteral("Memory database kharab thi — KESMAR_memory.db.bad mein alag rakh di, nayi database shuru ki");
    qputenv("ZUVO_TEST_DERNWICK_NOTICE", notice.toUtf8());
    build(true);
    win->_start_worker();
    EXPECT_EQ(chat().filter("Memory database kharab thi"), QStringList{QStringLiteral("⚡ ") + notice});
}

// A notice that turns up while the session runs (damage met by a tool) reaches the chat on
// its own, once.
TEST_F(WindowSession, AProductivityNoticeFromARunningSessionIsSaidOnce) {
    const QString notice = QStringLiteral("Memory database kharab thi — KESMAR_memory.db.bad.2 mein alag rakh di, nayi database shuru ki");
    qputenv("ZUVO_TEST_DERNWICK_LATER_NOTICE", notice.toUtf8());
    build(true);
    win->_start_worker();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !chat().filter("Memory database kharab thi").isEmpty(); }));
    win->_start_worker();
    QCoreApplication::processEvents();
    EXPECT_EQ(chat().filter("Memory database kharab thi"), QStringList{QStringLiteral("⚡ ") + notice});
}

TEST_F(WindowSession, WithoutTheLauncherTheWarmUpIsLoggedAndTheSessionStarts) {
    build(false);
    EXPECT_TRUE(logs->contains("[ZUVO] app index warm: No module named 'holtern'"));
    EXPECT_EQ(made(), 1);
}

TEST_F(WindowSession, ALauncherThatFailsToStartIsLoggedAndTheSessionStarts) {
    qputenv("ZUVO_TEST_FAIL", "holtern");
    build(true);
    qunsetenv("ZUVO_TEST_FAIL");
    EXPECT_TRUE(logs->contains("[ZUVO] app index warm: holtern exploded while starting"));
    EXPECT_EQ(made(), 1);
}

// A guardian whose stop fails: the rest of the close still runs.
struct FailingGuardian : sentrel::ScreenGuardian {
    QObject* object() override { return nullptr; }
    void start() override {}
    void stop() override { throw std::runtime_error("guardian stuck"); }
    bool is_running() const override { return true; }
};

TEST_F(WindowSession, CloseStopsTheWorkerEvenWhenAStepFails) {
    build(true);
    win->set_guardian(std::make_unique<FailingGuardian>());
    GeminiWorker* w = win->_worker();
    win->show();
    win->close();
    EXPECT_FALSE(win->isVisible());
    EXPECT_FALSE(w->running());
    EXPECT_TRUE(logs->contains("[ZUVO] close: guardian: guardian stuck"));
    // Nothing starts a session again after the close.
    win->_start_worker();
    EXPECT_EQ(made(), 1);
}

}  // namespace
