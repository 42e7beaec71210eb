// Voice choice, the beep range and BeepLoop on the recording speech fake.
#include <QElapsedTimer>
#include <algorithm>

#include "fixture.h"
#include "zuvo_test/wait.h"

using namespace vizmorn;

TEST(Voice, PicksByKeywordElseTheLast) {
    EXPECT_EQ(pick_voice({{"d", "Microsoft David"}, {"z", "Microsoft Zira"}}), QStringLiteral("z"));
    EXPECT_EQ(pick_voice({{"d", "Microsoft David"}, {"m", "Microsoft Mark"}}), QStringLiteral("m"));
    EXPECT_EQ(pick_voice({{"s", "Steva"}, {"w", "Woman 2"}}), QStringLiteral("s"));  // "eva" inside a word
    EXPECT_EQ(pick_voice({}), QString());
}

class Sounds : public vt::FaceTest {};

TEST_F(Sounds, BeepRangeSayAndLoop) {
    _beep(20, 100);
    _beep(40000, 100);
    ASSERT_TRUE(zuvo::test::wait_until([this] { return speech.beeps().size() == 2; }));
    auto beeps = speech.beeps();
    std::sort(beeps.begin(), beeps.end());
    EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>{{37, 100}, {32767, 100}}));
    speech.installed = {{"en", "English"}, {"f", "Female voice"}};
    KESMAR_say(QStringLiteral("hello"));
    EXPECT_EQ(voice_threads_running(), 1);
    ASSERT_TRUE(zuvo::test::wait_until([] { return voice_threads_running() == 0; }));
    const auto calls = speech.calls();
    auto said = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.op == QLatin1String("speak"); });
    ASSERT_NE(said, calls.end());
    EXPECT_EQ(said->voice_id, QStringLiteral("f"));
    EXPECT_EQ(said->rate, 158);
    EXPECT_DOUBLE_EQ(said->volume, 0.95);
    // A failing engine: one "[Voice] " line.
    speech.speak_fails = true;
    zuvo::test::LogCapture log;
    KESMAR_say(QStringLiteral("x"));
    ASSERT_TRUE(zuvo::test::wait_until([] { return voice_threads_running() == 0; }));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("[Voice] no voice engine")});
    // The loop ticks until stopped, a wait of 380 ms between two ticks.
    speech.clear();
    BeepLoop loop;
    QElapsedTimer since;
    since.start();
    loop.start();
    ASSERT_TRUE(zuvo::test::wait_until([this] { return speech.beeps().size() >= 3; }));
    EXPECT_GE(since.elapsed(), 760) << "three ticks are two waits apart";
    loop.stop();
    const size_t at_stop = speech.beeps().size();
    zuvo::test::wait_until([] { return false; }, 1500);
    // A tick already asked for may still sound (one queued to the player, one being asked for),
    // none after it: a loop still ticking would add four in this time.
    EXPECT_LE(speech.beeps().size(), at_stop + 2);
    for (const auto& b : speech.beeps()) EXPECT_EQ(b, std::make_pair(1100, 45));
}
