// The route table with stub handlers: which handler each phrase reaches, with which groups.
#include <QSet>
#include <random>
#include <gtest/gtest.h>

#include "fixture.h"

namespace quenlo::test {
namespace {

struct Seen {
    QString handler;
    GroupDict groups;
    QString string;
};

// Every handler name bound to a stub that records its call and answers "ok:<name>".
struct Stubs {
    std::vector<Seen> seen;
    std::map<QString, std::function<QString(const Match&)>> override_;
    HandlerTable table() {
        HandlerTable t;
        QSet<QString> names;
        for (const Route& r : ROUTES()) names << r.handler;
        for (const auto& [key, a] : ADAPT()) names << a.handler;
        for (const QString& n : names) {
            if (!n.startsWith("f_")) continue;
            t[n] = [this, n](const Match& m) {
                seen.push_back({n, m.groupdict(), m.string()});
                const auto o = override_.find(n);
                return o != override_.end() ? o->second(m) : "ok:" + n;
            };
        }
        return t;
    }
};

Opt value(const GroupDict& d, const QString& name) {
    for (const auto& [k, v] : d)
        if (k == name) return v;
    return std::nullopt;
}

struct Case {
    const char* text;
    const char* handler;
    std::vector<std::pair<const char*, const char*>> groups;  // nullptr: took no part
};

TEST(QuenloRouter, PhrasesReachTheirHandlersWithTheirGroups) {
    const std::vector<Case> cases = {
        {"features list", "f_help", {}},
        {"quick features", "f_help", {}},
        {"alarm clear", "f_alarm_clear", {{"i", nullptr}}},
        {"delete alarm 2", "f_alarm_clear", {{"i", "2"}}},
        {"remove alarm 3", "f_alarm_clear", {{"i", "3"}}},
        {"alarms dikhao", "f_alarm_list", {}},
        {"alarm 7:30 am uthna", "f_alarm_add", {{"h", "7"}, {"mi", "30"}, {"ap", "am"}, {"what", "uthna"}}},
        {"alarm 7 pm", "f_alarm_add", {{"h", "7"}, {"mi", nullptr}, {"ap", "pm"}, {"what", nullptr}}},
        {"7 baje ka alarm laga do", "f_alarm_add", {{"h", "7"}, {"what", "laga do"}}},
        {"pomodoro stop", "f_pomodoro_stop", {}},
        {"pomodoro start", "f_pomodoro", {}},
        {"stop stopwatch", "f_stopwatch", {{"act", "stop"}}},
        {"stopwatch lap", "f_stopwatch", {{"act", "lap"}}},
        {"clear expenses", "f_expense_clear", {}},
        {"total kharcha", "f_expense_total", {}},
        {"kharcha 200 chai", "f_expense_add", {{"amt", "200"}, {"what", "chai"}}},
        {"spent ₹1,20,000.50 rupees on laptop", "f_expense_add", {{"amt", "1,20,000.50"}, {"what", "laptop"}}},
        {"water status", "f_water_status", {}},
        {"PAANI PIYA", "f_water_add", {}},
        {"habit add gym", "f_habit_add", {{"name", "gym"}}},
        {"habit done gym", "f_habit_done", {{"name", "gym"}}},
        {"gym habit done", "f_habit_done", {{"name", "gym"}}},
        {"habit remove gym", "f_habit_remove", {{"name", "gym"}}},
        {"habits", "f_habit_list", {}},
        {"event remove birthday", "f_event_remove", {{"name", "birthday"}}},
        {"event add birthday 15-08", "f_event_add", {{"name", "birthday"}, {"d", "15"}, {"mo", "08"}, {"y", nullptr}}},
        {"event add launch 2 15/08.2030", "f_event_add", {{"name", "launch 2"}, {"d", "15"}, {"mo", "08"}, {"y", "2030"}}},
        {"upcoming events", "f_event_list", {}},
        {"journal: aaj accha din tha", "f_journal_add", {{"body", "aaj accha din tha"}}},
        {"journal show", "f_journal_list", {}},
        {"daily briefing", "f_briefing", {}},
        {"bookmarks list", "f_bm_list", {}},
        {"bookmark add yt youtube.com", "f_bm_add", {{"name", "yt"}, {"url", "youtube.com"}}},
        {"bookmark open my site", "f_bm_open", {{"name", "my site"}}},
        {"disk space", "f_disk", {}},
        {"uptime", "f_uptime", {}},
        {"wifi info", "f_wifi", {}},
        {"ping router", "f_ping", {{"host", "router"}}},
        {"is google.com up", "f_ping", {{"host", "google.com"}}},
        {"biggest files in downloads", "f_bigfiles", {{"folder", "downloads"}}},
        {"duplicate files downloads", "f_dupes", {{"folder", "downloads"}}},
        {"recent files in documents", "f_recent", {{"folder", "documents"}}},
        {"downloads ka size", "f_foldersize", {{"folder", "downloads"}}},
        {"size of c:\\projects\\app", "f_foldersize", {{"folder", "c:\\projects\\app"}}},
        {"weather in delhi", "f_weather", {{"city", "delhi"}}},
        {"weather mein delhi", "f_weather", {{"city", "delhi"}}},
        {"weather kanpur", "f_weather", {{"city", "kanpur"}}},
        {"weather in New Delhi?", "f_weather", {{"city", "New Delhi"}}},
        {"100 usd to inr", "f_currency", {{"amt", "100"}, {"a", "usd"}, {"b", "inr"}}},
        {"50gbp into inr", "f_currency", {{"amt", "50"}, {"a", "gbp"}, {"b", "inr"}}},
        {"bitcoin price", "f_crypto", {{"coin", "bitcoin"}}},
        {"price of btc", "f_crypto", {{"coin", "btc"}}},
        {"word count: Hi there", "f_wordcount", {{"body", "Hi there"}}},
        {"uppercase: hello", "f_text", {{"op", "uppercase"}, {"body", "hello"}}},
        {"sha256: abc", "f_encode", {{"op", "sha256"}, {"body", "abc"}}},
    };
    Stubs stubs;
    const Router router(stubs.table());
    EXPECT_EQ(router.FEATURE_COUNT(), 41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stubs.seen.clear();
        EXPECT_EQ(router.route(QString::fromUtf8(c.text)), Opt(QStringLiteral("ok:") + QLatin1String(c.handler)));
        ASSERT_EQ(stubs.seen.size(), 1u);
        EXPECT_EQ(stubs.seen[0].handler, QLatin1String(c.handler));
        for (const auto& [g, v] : c.groups)
            EXPECT_EQ(value(stubs.seen[0].groups, g), v ? Opt(QString::fromUtf8(v)) : Opt()) << g;
    }
}

TEST(QuenloRouter, AdaptorsHandOverOneValueAndNoString) {
    Stubs stubs;
    const Router router(stubs.table());
    router.route("price of btc");
    ASSERT_EQ(stubs.seen.size(), 1u);
    EXPECT_EQ(stubs.seen[0].groups, GroupDict({{"coin", Opt("btc")}}));
    EXPECT_EQ(stubs.seen[0].string, QString());
    router.route("  kharcha 200 chai \n");
    ASSERT_EQ(stubs.seen.size(), 2u);
    EXPECT_EQ(stubs.seen[1].string, "kharcha 200 chai") << "handlers see the trimmed text";
    const G g("x", Opt("1"));
    EXPECT_EQ(g.group("x"), Opt("1"));
    EXPECT_EQ(g.group("y"), Opt()) << "an unknown name is no error";
}

TEST(QuenloRouter, LimitAndEmptyTexts) {
    Stubs stubs;
    const Router router(stubs.table());
    EXPECT_EQ(router.route(" \t\n "), Opt());
    // Emoji take two UTF-16 units but count as one character each.
    QString text = "features list ";
    while (text.toUcs4().size() < 600) text += QString::fromUtf8("😀");
    EXPECT_EQ(router.route("\n  " + text + " \t"), Opt("ok:f_help")) << "600 characters after trimming are tried";
    EXPECT_EQ(router.route(text + "x"), Opt()) << "601 are not";
    EXPECT_FALSE(router.is_quick_command("   "));
    EXPECT_TRUE(router.is_quick_command("uptime"));
    EXPECT_FALSE(router.is_quick_command("what is the capital of France"));
}

TEST(QuenloRouter, EmptyOrFailingHandlerLetsLaterRoutesAnswer) {
    Stubs stubs;
    const Router router(stubs.table());
    stubs.override_["f_pomodoro_stop"] = [](const Match&) { return QString(); };
    EXPECT_EQ(router.route("pomodoro stop"), Opt("ok:f_pomodoro"));

    zuvo::test::LogCapture log;
    stubs.override_["f_pomodoro_stop"] = [](const Match&) -> QString { throw std::runtime_error("boom"); };
    EXPECT_EQ(router.route("pomodoro stop"), Opt("ok:f_pomodoro"));
    EXPECT_TRUE(log.lines().contains("[QUICK] f_pomodoro_stop error: boom")) << log.lines().join('\n').toStdString();

    stubs.override_["f_stopwatch"] = [](const Match&) -> QString { throw std::runtime_error("late"); };
    EXPECT_EQ(router.route("stopwatch start"), Opt());
    EXPECT_TRUE(log.lines().contains("[QUICK] <lambda> error: late"));

    stubs.override_["f_pomodoro"] = [](const Match&) { return QString(); };
    stubs.override_["f_pomodoro_stop"] = [](const Match&) { return QString(); };
    EXPECT_EQ(router.route("pomodoro stop"), Opt()) << "no route answers";
}

// The word test in front of each pattern only saves time: every answer stays the same.
TEST(QuenloRouter, WordTestChangesNoAnswer) {
    HandlerTable echo;
    QSet<QString> names;
    for (const Route& r : ROUTES()) names << r.handler;
    for (const auto& [key, a] : ADAPT()) names << a.handler;
    for (const QString& n : names) {
        if (!n.startsWith("f_")) continue;
        echo[n] = [n](const Match& m) {
            QString out = n;
            for (const auto& [k, v] : m.groupdict()) out += " " + k + "=" + v.value_or("-");
            return out;
        };
    }
    const Router fast(echo), full(echo, false);
    const QStringList vocabulary = {
        "alarm", "alarms", "clear", "delete", "7:30", "am", "pm", "baje", "ka", "laga", "do", "pomodoro", "stop", "watch",
        "stopwatch", "start", "lap", "kharcha", "expenses", "total", "aaj", "200", "1,500.50", "chai", "paani", "piya",
        "water", "status", "habit", "done", "gym", "event", "add", "15-08", "events", "journal:", "diary", "show",
        "briefing", "summary", "plan", "bookmark", "open", "yt", "disk", "space", "kitni", "storage", "uptime", "pc",
        "kab", "se", "chal", "wifi", "wi-fi", "info", "ping", "is", "google.com", "up", "biggest", "files", "in",
        "downloads", "duplicate", "recent", "size", "of", "jagah", "weather", "mausam", "delhi", "100", "usd", "to",
        "inr", "btc", "price", "bhav", "word", "count:", "uppercase:", "sha256", "base64", "encode", "features", "list",
        "quick", "commands", "\u212Aharcha", "\u017Ftop", "HABIT", "Diary", "\u0130s", "बजे", "७", "😀", "\n", "-", ":"};
    std::mt19937 rng(20261215);
    std::vector<QString> texts = {"\u212Aharcha 200 chai", "\u017Ftop \u017Ftopwatch", "WEATHER IN DELHI", "PiNg router"};
    for (int i = 0; i < 4000; ++i) {
        QStringList words;
        const int n = 1 + int(rng() % 7);
        for (int w = 0; w < n; ++w) words << vocabulary[int(rng() % vocabulary.size())];
        texts.push_back(words.join(rng() % 5 == 0 ? "  " : " "));
    }
    int answered = 0;
    for (const QString& t : texts) {
        const Opt a = fast.route(t), b = full.route(t);
        ASSERT_EQ(a, b) << t.toStdString();
        ASSERT_EQ(fast.is_quick_command(t), full.is_quick_command(t)) << t.toStdString();
        answered += a ? 1 : 0;
    }
    EXPECT_GT(answered, 1000) << "the texts reach many routes";
    EXPECT_EQ(fast.route("\u212Aharcha 200 chai"), Opt("f_expense_add amt=200 what=chai")) << "the Kelvin sign is a k";
}

// A long run of blanks that a pattern could split many ways once made the search try every
// split before going on (seconds for the alarm, far longer for the expense); the request later
// in the same text is still found, at once.
TEST(QuenloRouter, LongBlankRunsDoNotHideALaterRequest) {
    Stubs stubs;
    const Router router(stubs.table());
    const QString blanks(500, QLatin1Char(' '));
    const std::vector<Case> cases = {
        {"alarm", "f_alarm_add", {{"h", "7"}, {"what", "uthna"}}},
        {"kharcha", "f_expense_add", {{"amt", "2"}, {"what", "chai"}}},
    };
    const QStringList texts = {"alarm" + blanks + "x alarm 7 uthna", "kharcha 1" + blanks + "x! kharcha 2 chai"};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        stubs.seen.clear();
        EXPECT_EQ(router.route(texts[int(i)]), Opt(QStringLiteral("ok:") + QLatin1String(cases[i].handler)));
        ASSERT_EQ(stubs.seen.size(), 1u);
        for (const auto& [g, v] : cases[i].groups) EXPECT_EQ(value(stubs.seen[0].groups, g), Opt(QString::fromUtf8(v))) << g;
    }
}

// The patterns compile on their first search, not when the table is built: the shipped table is
// checked here, and a pattern that does not compile is named.
TEST(QuenloRouter, EveryRoutePatternCompiles) {
    Stubs stubs;
    const QStringList bad = Router(stubs.table()).bad_patterns();
    EXPECT_TRUE(bad.isEmpty()) << bad.join(QLatin1Char('\n')).toStdString();
    for (const char* pattern : {"(?P<when>\\d+", "alarm [", "(?P<a>x)(?P<a>y)"})
        EXPECT_FALSE(Router::pattern_error(QString::fromUtf8(pattern)).isEmpty()) << pattern;
    EXPECT_TRUE(Router::pattern_error(ROUTES().front().pattern).isEmpty());
}

TEST(QuenloRouter, MissingHandlerFailsTheBuild) {
    Stubs stubs;
    HandlerTable t = stubs.table();
    t.erase("f_crypto");
    EXPECT_THROW(Router{t}, std::logic_error);
}

}  // namespace
}  // namespace quenlo::test
