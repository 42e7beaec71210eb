// The personal logs: expenses, water, habits, events, journal, briefing and bookmarks.
#include <gtest/gtest.h>

#include "fixture.h"

namespace quenlo::test {
namespace {

class QuenloRecords : public QuickTest {
protected:
    void on(int y, int mo, int d, int h = 9, int mi = 0) { clock.set(local_epoch(y, mo, d, h, mi)); }
};

TEST_F(QuenloRecords, ExpensesAddAndTotal) {
    EXPECT_EQ(ask("total kharcha"), "Abhi koi kharcha record nahi hai.");
    EXPECT_EQ(ask("kharcha 200 chai"), "💸 ₹200 (chai) add. Aaj ka total: ₹200");
    EXPECT_EQ(doc("expenses"), "[\n  {\n    \"d\": \"2026-03-10\",\n    \"amt\": 200.0,\n    \"what\": \"chai\"\n  }\n]");
    EXPECT_EQ(ask("kharcha 1500.5 Chai"), "💸 ₹1,500.50 (Chai) add. Aaj ka total: ₹1,700.50");
    EXPECT_EQ(ask("kharcha 1500"), "💸 ₹1500 (misc) add. Aaj ka total: ₹3,200.50");
    EXPECT_EQ(ask("aaj ka kharcha"), "💰 Aaj kharcha: ₹3,200.50 (3 entries)\nChai: ₹1,500.50, misc: ₹1500, chai: ₹200")
        << "items apart by case, largest first, equal sums in first-seen order";

    on(2026, 3, 25);
    EXPECT_EQ(ask("spent rs 50 on bus"), "💸 ₹50 (bus) add. Aaj ka total: ₹50") << "earlier days do not count";
    EXPECT_EQ(ask("today's expenses"), "💰 Aaj kharcha: ₹50 (1 entries)\nbus: ₹50");
    EXPECT_EQ(ask("is mahine ka kharcha"), "💰 Is mahine kharcha: ₹3,250.50 (4 entries)\nChai: ₹1,500.50, misc: ₹1500, chai: ₹200, bus: ₹50");
    EXPECT_EQ(ask("monthly expenses today"), "💰 Aaj kharcha: ₹50 (1 entries)\nbus: ₹50") << "today wins over month";
    on(2026, 4, 2);
    EXPECT_EQ(ask("aaj ka kharcha"), "💰 Aaj kharcha: ₹0 (0 entries)");
    EXPECT_EQ(ask("kharcha total"), "💰 Total kharcha: ₹3,250.50 (4 entries)\nChai: ₹1,500.50, misc: ₹1500, chai: ₹200, bus: ₹50");

    for (const char* item : {"a", "b", "c", "d", "e", "f", "g"}) ask(QStringLiteral("kharcha 10 ") + item);
    ask("kharcha 5 g");
    EXPECT_EQ(ask("aaj ka kharcha"), "💰 Aaj kharcha: ₹75 (8 entries)\ng: ₹15, a: ₹10, b: ₹10, c: ₹10, d: ₹10")
        << "five items shown, the total covers all";

    EXPECT_EQ(ask("kharcha clear"), "🗑️ Kharcha history clear.");
    EXPECT_EQ(ask("total kharcha"), "Abhi koi kharcha record nahi hai.");
}

TEST_F(QuenloRecords, Water) {
    EXPECT_EQ(ask("water status"), "💧 Aaj 0/8 glass paani piya.");
    ask("paani piya");
    ask("drank a glass of water");
    EXPECT_EQ(ask("pani pi liya"), "💧 Aaj 3 glass paani (goal 8). 5 aur baaki.");
    EXPECT_EQ(doc("water"), "{\n  \"2026-03-10\": 3\n}");
    for (int i = 4; i < 8; ++i) ask("paani piya");
    EXPECT_EQ(ask("paani piya"), "💧 Aaj 8 glass paani (goal 8). 🎯 Goal complete!");
    EXPECT_EQ(ask("paani piya"), "💧 Aaj 9 glass paani (goal 8). 🎯 Goal complete!");
    EXPECT_EQ(ask("kitna paani"), "💧 Aaj 9/8 glass paani piya.");
    on(2026, 3, 11);
    EXPECT_EQ(ask("paani piya"), "💧 Aaj 1 glass paani (goal 8). 7 aur baaki.");
}

TEST_F(QuenloRecords, HabitsAndStreaks) {
    EXPECT_EQ(ask("habits"), "Koi habit track nahi ho rahi. Bolo: habit add gym.");
    EXPECT_EQ(ask("habit add Gym"), "🌱 Habit add: gym");
    EXPECT_EQ(ask("gym habit done"), "✅ gym done! 🔥 Streak: 1 din");
    EXPECT_EQ(ask("habit done gym"), "✅ gym done! 🔥 Streak: 1 din");
    EXPECT_EQ(json("habits"), zuvo::Json::parse(R"({"gym": ["2026-03-10"]})")) << "one date per day";
    EXPECT_EQ(ask("habit add gym"), "🌱 Habit add: gym");
    EXPECT_EQ(json("habits")["gym"].size(), 1u) << "an existing habit keeps its dates";

    put("habits", QStringLiteral(R"({"yoga": ["%1", "%2", "%3"], "read": ["%4"], "gym": []})")
                      .arg(day(-3), day(-2), day(-1), day(-2))
                      .toUtf8());
    EXPECT_EQ(ask("habit list"), "🌱 Habits:\n• yoga: ⬜ baaki | 🔥 3 din\n• read: ⬜ baaki | 🔥 0 din\n• gym: ⬜ baaki | 🔥 0 din");
    EXPECT_EQ(ask("habit complete yoga"), "✅ yoga done! 🔥 Streak: 4 din");
    EXPECT_EQ(ask("habit ho gayi meditation"), "✅ meditation done! 🔥 Streak: 1 din") << "a new habit is made";
    EXPECT_EQ(ask("habits"),
              "🌱 Habits:\n• yoga: ✅ aaj done | 🔥 4 din\n• read: ⬜ baaki | 🔥 0 din\n• gym: ⬜ baaki | 🔥 0 din\n"
              "• meditation: ✅ aaj done | 🔥 1 din");
    const QByteArray before = doc("habits");
    EXPECT_EQ(ask("habit remove swim"), "'swim' habit nahi mili.");
    EXPECT_EQ(doc("habits"), before);
    EXPECT_EQ(ask("habit hatao READ"), "🗑️ Habit hata di: read");
    EXPECT_FALSE(json("habits").contains("read"));
}

TEST_F(QuenloRecords, EventsDatesAndOrder) {
    EXPECT_EQ(ask("events"), "Koi upcoming event nahi hai.");
    EXPECT_EQ(ask("event add birthday 15-08"), "📅 Event save: birthday (15-08)");
    EXPECT_EQ(doc("events"), "[\n  {\n    \"name\": \"birthday\",\n    \"d\": 15,\n    \"m\": 8,\n    \"y\": null\n  }\n]");
    EXPECT_EQ(ask("event add test 31-02"), "Date galat hai. Aise bolo: event add birthday 15-08.");
    EXPECT_EQ(ask("event add leap 29-02"), "Date galat hai. Aise bolo: event add birthday 15-08.") << "2026 is no leap year";
    EXPECT_EQ(ask("event add future leap 29-02-2028"), "📅 Event save: future leap (29-02)");
    EXPECT_EQ(ask("event add gone 01-01-2020"), "📅 Event save: gone (01-01)");
    EXPECT_EQ(ask("event add zero 11.03.0000"), "📅 Event save: zero (11-03)");
    EXPECT_EQ(json("events").back()["y"], 0) << "a year of 0000 is kept as 0 and counts as yearly";
    EXPECT_EQ(ask("event add Zed day 10/03"), "📅 Event save: Zed day (10-03)");
    EXPECT_EQ(ask("event add apple day 10/03"), "📅 Event save: apple day (10-03)");
    EXPECT_EQ(ask("event add launch 2 15/08.2030"), "📅 Event save: launch 2 (15-08)");
    EXPECT_EQ(ask("upcoming events"),
              "📅 Upcoming:\n• Zed day — 10 Mar (aaj!)\n• apple day — 10 Mar (aaj!)\n• zero — 11 Mar (1 din baaki)\n"
              "• birthday — 15 Aug (158 din baaki)\n• future leap — 29 Feb (721 din baaki)\n"
              "• launch 2 — 15 Aug (1619 din baaki)");

    EXPECT_EQ(ask("event remove ZED DAY"), "🗑️ Event hata diya: zed day");
    EXPECT_EQ(ask("event delete nothing"), "'nothing' event nahi mila.");
    ask("event add Birthday 01-01");
    EXPECT_EQ(ask("event hatao BIRTHDAY"), "🗑️ Event hata diya: birthday");
    for (const zuvo::Json& e : json("events")) EXPECT_NE(e["name"], "birthday");

    for (int i = 0; i < 12; ++i) ask(QStringLiteral("event add e%1 %2-04").arg(i, 2, 10, QChar('0')).arg(i + 1));
    const QStringList lines = ask("events list").split('\n');
    EXPECT_EQ(lines.size(), 11) << "header and the first ten";
}

TEST_F(QuenloRecords, LeapDayWithoutYear) {
    on(2028, 2, 10);
    EXPECT_EQ(ask("event add leap 29-02"), "📅 Event save: leap (29-02)");
    EXPECT_EQ(ask("events"), "📅 Upcoming:\n• leap — 29 Feb (19 din baaki)");
    on(2028, 2, 29);
    EXPECT_EQ(ask("events"), "📅 Upcoming:\n• leap — 29 Feb (aaj!)");
    on(2028, 3, 1);
    EXPECT_EQ(ask("events"), "Koi upcoming event nahi hai.") << "no 29 February ahead this year";
    EXPECT_EQ(json("events").size(), 1u) << "and the record stays";
    EXPECT_EQ(ask("event add leap2 29-02"), "Date galat hai. Aise bolo: event add birthday 15-08.");
}

TEST_F(QuenloRecords, Journal) {
    EXPECT_EQ(ask("journal dikhao"), "Journal abhi khaali hai.");
    on(2026, 12, 14, 18, 5);
    EXPECT_EQ(ask("journal: aaj accha din tha"), "📔 Journal mein likh diya.");
    EXPECT_EQ(doc("journal"), "[\n  {\n    \"t\": \"14-12-2026 18:05\",\n    \"text\": \"aaj accha din tha\"\n  }\n]");
    ask("diary likho - gym gaya");
    EXPECT_EQ(json("journal")[1]["text"], "gym gaya");
    EXPECT_EQ(ask("journal show"), "📔 Journal (last 5):\n[14-12-2026 18:05] aaj accha din tha\n[14-12-2026 18:05] gym gaya");
    EXPECT_EQ(json("journal").size(), 2u) << "listing adds nothing";
    for (int i = 3; i <= 7; ++i) ask(QStringLiteral("journal: entry %1").arg(i));
    EXPECT_EQ(ask("diary padho"),
              "📔 Journal (last 5):\n[14-12-2026 18:05] entry 3\n[14-12-2026 18:05] entry 4\n[14-12-2026 18:05] entry 5\n"
              "[14-12-2026 18:05] entry 6\n[14-12-2026 18:05] entry 7");
}

TEST_F(QuenloRecords, BriefingGathersTheDay) {
    on(2026, 12, 14, 18, 10);
    EXPECT_EQ(ask("daily briefing"), "🌅 Monday, 14 December 2026 — 06:10 PM\n💧 Paani: 0/8") << "empty files, no battery";

    sys.bat = zuvo::platform::BatteryStatus{76.5, true, std::nullopt};
    for (int i = 0; i < 6; ++i) ask(QStringLiteral("alarm %1:15 am a%1").arg(i + 1));
    ask("event add bday 14-12");
    ask("event add week 21-12");
    ask("event add later 22-12");
    for (const char* h : {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "done"}) ask(QStringLiteral("habit add ") + h);
    ask("habit done done");
    ask("paani piya");
    ask("kharcha 120.5 chai");
    put("expenses", doc("expenses").replace("[", QStringLiteral(R"([{"d": "%1", "amt": 999, "what": "old"},)").arg(day(-1)).toUtf8()));
    EXPECT_EQ(ask("aaj ka plan"),
              "🌅 Monday, 14 December 2026 — 06:10 PM\n🔋 Battery 76% (charging)\n"
              "⏰ Alarms: 01:15 a1, 02:15 a2, 03:15 a3, 04:15 a4\n📅 bday (aaj), week (7 din)\n"
              "🌱 Aaj ki habits baaki: h1, h2, h3, h4, h5\n💧 Paani: 1/8\n💸 Aaj ka kharcha: ₹120.50");
    sys.bat = zuvo::platform::BatteryStatus{80.0, false, std::nullopt};
    EXPECT_TRUE(ask("morning briefing").contains("\n🔋 Battery 80% \n")) << "ends in a blank off mains power";
    sys.failing.insert("battery");
    EXPECT_FALSE(ask("summary").contains("Battery")) << "a failing battery query leaves the line out";
    on(2026, 12, 14, 0, 5);
    EXPECT_TRUE(ask("briefing").startsWith("🌅 Monday, 14 December 2026 — 12:05 AM\n"));
}

TEST_F(QuenloRecords, Bookmarks) {
    EXPECT_EQ(ask("show bookmarks"), "Koi bookmark nahi hai.");
    EXPECT_EQ(ask("bookmark add Notes mynotes extra words"), "🔖 Bookmark saved: Notes");
    ask("bookmark add site http://example.com/a");
    ask("bookmark add caps HTTPS://EXAMPLE.COM");
    EXPECT_EQ(ask("bookmark add notes mynotes.app"), "🔖 Bookmark saved: notes");
    EXPECT_EQ(doc("bookmarks"),
              "{\n  \"notes\": \"mynotes.app\",\n  \"site\": \"http://example.com/a\",\n  \"caps\": \"HTTPS://EXAMPLE.COM\"\n}")
        << "a name saved again keeps its place";
    EXPECT_EQ(ask("bookmarks dikhao"),
              "🔖 Bookmarks:\n• notes → mynotes.app\n• site → http://example.com/a\n• caps → HTTPS://EXAMPLE.COM");
    EXPECT_EQ(ask("bookmark open NOTES"), "🌐 Khol diya: https://mynotes.app");
    EXPECT_EQ(ask("bookmark open site"), "🌐 Khol diya: http://example.com/a");
    EXPECT_EQ(ask("bookmark open caps"), "🌐 Khol diya: https://HTTPS://EXAMPLE.COM");
    EXPECT_EQ(ask("bookmark open My Site"), "'my site' naam ka bookmark nahi mila.");
    std::lock_guard<std::mutex> l(opened_m);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], "https://mynotes.app");
    EXPECT_EQ(opened[1], "http://example.com/a");
}

TEST_F(QuenloRecords, HandEditedRecordsFailOnlyTheirRequest) {
    put("alarms", R"([{"h": 7}])");
    zuvo::test::LogCapture log;
    EXPECT_EQ(ask("alarms dikhao"), "<none>");
    EXPECT_TRUE(log.lines().contains("[QUICK] f_alarm_list error: 'm'")) << log.lines().join('\n').toStdString();
    put("expenses", R"({"not": "a list"})");
    EXPECT_EQ(ask("kharcha 20 chai"), "<none>");
    EXPECT_EQ(json("expenses"), zuvo::Json::parse(R"({"not": "a list"})")) << "nothing is written over it";
    EXPECT_EQ(ask("uppercase: still fine"), "STILL FINE");
}

}  // namespace
}  // namespace quenlo::test
