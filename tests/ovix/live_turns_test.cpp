// Turns against the fake live server as the service really orders them: a barge-in during the
// playback, a session that ends in the middle of a turn, transcripts at their cap. Every
// exchange is recorded once, in order, in each memory: the chat (and the cloud log, which takes
// the same two signals), the session-resume memory, the message database and the life memory.
#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include "live/live_receive.h"
#include "live_fixture.h"
#include "zuvo/text.h"

using namespace ovix;
using namespace live_test;
using zuvo::Json;

namespace {

Json content(Json sc) { return Json{{"serverContent", std::move(sc)}}; }
Json said(const QString& user) { return content(Json{{"inputTranscription", {{"text", zuvo::u8(user)}}}}); }
Json answered(const QString& ovix) { return content(Json{{"outputTranscription", {{"text", zuvo::u8(ovix)}}}}); }
Json flagged(const char* key) { return content(Json{{key, true}}); }

// What each memory was given, as "role|text" in order.
struct Records {
    QStringList chat, conv, database, life;
};

class LiveTurns : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        LiveMemoryHooks hooks;
        hooks.memory_save = [this](const QString& role, const QString& text) {
            QMutexLocker l(&m_);
            database_ << role + "|" + text;
        };
        hooks.add_conversation = [this](const QString& role, const QString& text) {
            QMutexLocker l(&m_);
            life_ << role + "|" + text;
        };
        set_live_memory_hooks(hooks);
    }
    Records records() {
        Records r;
        for (const QString& line : sig->all())
            if (line.startsWith("sig_ovix_msg|")) r.chat << "ZUVO|" + line.mid(13);
            else if (line.startsWith("sig_user_msg|")) r.chat << "user|" + line.mid(13);
        for (const Turn& t : _conv_memory()->last(_conv_memory()->size())) r.conv << t.role + "|" + t.text;
        QMutexLocker l(&m_);
        r.database = database_;
        r.life = life_;
        return r;
    }
    // Every memory holds exactly these exchanges (assistant first, as each turn records them).
    void expect_exchanges(const std::vector<std::pair<QString, QString>>& exchanges) {
        QStringList zuvo, conv;
        for (const auto& [user, ovix] : exchanges) {
            if (!ovix.isEmpty()) {
                zuvo << "ZUVO|" + ovix;
                conv << "ovix|" + ovix;
            }
            zuvo << "user|" + user;
            conv << "user|" + user;
        }
        const Records r = records();
        EXPECT_EQ(r.chat, zuvo) << sig->all().join("\n").toStdString();
        EXPECT_EQ(r.conv, conv);
        EXPECT_EQ(r.database, zuvo);
        EXPECT_EQ(r.life, zuvo);
    }
    int standbys() const { return sig->of("sig_status").count("standby|STANDBY"); }

private:
    QMutex m_;
    QStringList database_, life_;
};

}  // namespace

// The service generates faster than it plays: the user says "stop" during the playback, and the
// service sends those words, interrupted, turnComplete, then the answer to them. The story stays
// the first turn's answer and "stop" is the next turn; one standby per turn.
TEST_F(LiveTurns, ABargeInDuringPlaybackKeepsTheAnswerAndTheNewWordsApart) {
    server->set_scenario(Json{{"connections", Json::array({Json{{"steps", Json::array({
        Json{{"after_ms", 20}, {"answer", {{"input", Json::array({"tell me ", "a story"})},
                                           {"output", Json::array({"Ek din ", "ek raja ", "tha."})},
                                           {"playback_ms", 80}, {"barge_in", Json::array({"st", "op"})}}}},
        Json{{"after_ms", 20}, {"answer", {{"output", Json::array({"Theek hai, ", "ruk gaya."})}}}},
    })}}})}});
    start_worker();
    ASSERT_TRUE(wait_for_signal("sig_status|standby|STANDBY"));  // the session's own
    ASSERT_TRUE(zuvo::test::wait_until([&] { return standbys() == 3; }));
    expect_exchanges({{"tell me a story", "Ek din ek raja tha."}, {"stop", "Theek hai, ruk gaya."}});
    const QStringList all = sig->all();
    EXPECT_EQ(sig->of("sig_status").count("listening|LISTENING"), 1);
    // "stop" shows again as the next turn's live words once the first turn has ended.
    const int first_end = all.indexOf("sig_user_msg|tell me a story");
    ASSERT_GE(first_end, 0);
    EXPECT_GT(all.indexOf("sig_user_live|stop", first_end), first_end);
    EXPECT_EQ(all.filter("standby|STANDBY").size(), 3);
}

// A session that ends in the middle of a turn, in each way a session ends: the turn ends with what
// was said, once, before the next session starts; the resumed session's own end of that turn
// records nothing again.
TEST_F(LiveTurns, ASessionThatEndsMidTurnRecordsWhatWasSaid) {
    struct End {
        const char* name;
        Json step;        // the fake's own end of the session; null when the test ends it
        bool reconnect;   // the worker's reconnect() ends it
    };
    const std::vector<End> ends = {
        {"goAway without time left", Json{{"go_away", nullptr}}, false},
        {"goAway whose time runs out first", Json{{"go_away", "1s"}}, false},
        {"dropped", Json{{"drop", true}}, false},
        {"closed 1011", Json{{"close", {{"code", 1011}, {"reason", "Internal error"}}}}, false},
        {"closed 1008", Json{{"close", {{"code", 1008}, {"reason", "Policy violation"}}}}, false},
        {"reconnect", Json(), true},
        {"the worker stopped", Json(), false},
    };
    std::vector<std::pair<QString, QString>> exchanges;
    Json conns = Json::array();
    for (size_t k = 0; k < ends.size(); ++k) {
        const QString q = QStringLiteral("what is the capital of france %1").arg(k);
        const QString a = QStringLiteral("The capital of France is Paris %1.").arg(k);
        exchanges.emplace_back(q, a);
        Json steps = Json::array();
        if (k > 0) steps.push_back(Json{{"send", flagged("turnComplete")}});  // the resumed end of the last one
        steps.push_back(Json{{"send", said(q)}});
        steps.push_back(Json{{"send", answered("The capital of France ")}});
        steps.push_back(Json{{"send", answered(QStringLiteral("is Paris %1.").arg(k))}});
        steps.push_back(Json{{"send", flagged("generationComplete")}});
        if (!ends[k].step.is_null()) {
            Json end = ends[k].step;
            end["after_ms"] = 30;
            steps.push_back(end);
        }
        conns.push_back(Json{{"steps", steps}});
    }
    server->set_scenario(Json{{"connections", conns}});
    start_worker();
    for (size_t k = 0; k < ends.size(); ++k) {
        SCOPED_TRACE(ends[k].name);
        const QString a = exchanges[k].second;
        ASSERT_TRUE(wait_for_signal("sig_ovix_live|" + a));
        if (ends[k].reconnect) worker->reconnect();
        if (k + 1 < ends.size()) {
            ASSERT_TRUE(wait_for_upgrades(int(k) + 2, 15000));
            ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->has("sig_ovix_msg|" + a); }));
        }
    }
    worker->stop();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return worker->thread_finished(); }, 15000));
    expect_exchanges(exchanges);
    // The goAway whose time runs out closes once, as a goAway close.
    const auto frames = server->frames(1);
    int closes = 0;
    for (const auto& f : frames)
        if (f.opcode == 8) {
            ++closes;
            EXPECT_EQ(f.close_reason, "goAway reconnect");
        }
    EXPECT_EQ(closes, 1);
}

// Where the notice's time left has room, the go-away close waits for the turn's turnComplete
// (within that time less a margin) instead of cutting the answer two seconds in.
TEST_F(LiveTurns, AGoAwayWithTimeLeftClosesWhenTheOpenTurnCompletes) {
    server->set_scenario(Json{{"connections", Json::array({
        Json{{"steps", Json::array({
            Json{{"send", said("what is the capital of france")}},
            Json{{"send", answered("The capital of France ")}},
            Json{{"send", flagged("generationComplete")}},
            Json{{"after_ms", 10}, {"go_away", "30s"}},
            Json{{"after_ms", 400}, {"send", answered("is Paris.")}},
            Json{{"after_ms", 20}, {"send", flagged("turnComplete")}},
        })}},
        Json::object()})}});
    LiveTiming t = fast();
    t.go_away_delay = 0.1;
    start_worker(&t);
    ASSERT_TRUE(wait_for_upgrades(2, 15000));
    ASSERT_TRUE(wait_for_signal("sig_ovix_msg|The capital of France is Paris."));
    expect_exchanges({{"what is the capital of france", "The capital of France is Paris."}});
    // The close followed the turnComplete the service sent.
    double turn_complete_at = 0;
    for (const auto& m : server->sent())
        if (m.conn == 0 && m.payload.contains("turnComplete")) turn_complete_at = m.written;
    ASSERT_GT(turn_complete_at, 0);
    std::vector<zuvo::test::LiveClientFrame> closes;
    for (const auto& f : server->frames(0))
        if (f.opcode == 8) closes.push_back(f);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].close_code, 1000);
    EXPECT_EQ(closes[0].close_reason, "goAway reconnect");
    EXPECT_GT(closes[0].at, turn_complete_at);
}

// The transcript cap counts characters and never splits one: a table of turns, each at the cap.
TEST_F(LiveTurns, TranscriptCapsCountCharactersAndCutOnlyBetweenClusters) {
    const auto run = [](QChar c, int n) { return QString(n, c); };
    const int CAP = MAX_TRANSCRIPT_CHARS;
    QString emoji_cap;
    for (int i = 0; i < CAP; ++i) emoji_cap += QString::fromUtf8("😀");
    const QString flag = QString::fromUtf8("🇮🇳");
    const QString e_acute = QStringLiteral("e") + QChar(0x0301);
    struct Case {
        const char* what;
        QStringList fragments;
        QString kept;
    };
    const std::vector<Case> cases = {
        {"an emoji-heavy turn keeps the cap in characters",
         {emoji_cap.left(CAP), emoji_cap.mid(CAP), QString::fromUtf8("😀")}, emoji_cap},
        {"a flag at the cap is kept whole",
         {run('a', CAP - 2) + flag + QStringLiteral("x")}, run('a', CAP - 2) + flag},
        {"a flag that does not fit is left out whole",
         {run('a', CAP - 1) + flag}, run('a', CAP - 1)},
        {"a letter is not parted from its accent",
         {run('a', CAP - 1) + e_acute}, run('a', CAP - 1)},
        {"nothing is added after a fragment that did not fit",
         {run('b', CAP - 1), flag, QStringLiteral("d")}, run('b', CAP - 1)},
        {"a fragment that fits exactly is kept, the next is not",
         {run('c', CAP - 1), QString::fromUtf8("ñ"), QStringLiteral("z")}, run('c', CAP - 1) + QString::fromUtf8("ñ")},
    };
    start_worker();
    ASSERT_TRUE(wait_for_signal("sig_status|standby|STANDBY"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int from = sig->all().size();
        for (const QString& f : c.fragments)
            server->send(0, content(Json{{"outputTranscription", {{"text", zuvo::u8(f)}}},
                                         {"inputTranscription", {{"text", zuvo::u8(f)}}}}));
        server->send(0, flagged("turnComplete"));
        ASSERT_TRUE(zuvo::test::wait_until([&] { return sig->all().mid(from).contains("sig_status|standby|STANDBY"); }));
        const QStringList got = sig->all().mid(from);
        const QString ovix = got.filter(QRegularExpression("^sig_ovix_msg\\|")).value(0).mid(13);
        const QString user = got.filter(QRegularExpression("^sig_user_msg\\|")).value(0).mid(13);
        EXPECT_EQ(zuvo::len_chars(ovix), zuvo::len_chars(c.kept));
        EXPECT_TRUE(ovix == c.kept) << "ends with " << zuvo::u8(ovix.right(6));
        EXPECT_TRUE(user == c.kept) << "ends with " << zuvo::u8(user.right(6));
    }
}
