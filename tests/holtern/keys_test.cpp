// Synthetic keyboard input: the records, bursts by pace scale, focus checks, the foreground error.
#include <QRegularExpression>

#include "fixture.h"

namespace holtern_test {
namespace {

using namespace holtern;

class Keys : public HolternTest {
protected:
    void SetUp() override {
        HolternTest::SetUp();
        set_input_sender([this](const std::vector<INPUT>& in) {
            QStringList batch;
            for (const INPUT& r : in) {
                EXPECT_EQ(r.type, INPUT_KEYBOARD);
                EXPECT_EQ(r.u.ki.time, 0u);
                EXPECT_TRUE(r.u.ki.dwExtraInfo && *r.u.ki.dwExtraInfo == 0u);
                batch << QStringLiteral("%1/%2/%3").arg(r.u.ki.wVk).arg(r.u.ki.wScan, 0, 16).arg(r.u.ki.dwFlags);
            }
            sent << batch.join(' ');
        });
    }
    QStringList sent;  // one line per SendInput call
};

TEST_F(Keys, UnicodeTextIsOnePressAndReleasePerUtf16Unit) {
    _send_chars(QString::fromUtf8("a😀"));
    EXPECT_EQ(sent, QStringList{"0/61/4 0/61/6 0/d83d/4 0/d83d/6 0/de00/4 0/de00/6"});
    sent.clear();
    _send_chars(QString());
    EXPECT_TRUE(sent.isEmpty());
    _send_vk(VK_RETURN);
    EXPECT_EQ(sent, QStringList{"13/0/0 13/0/2"});
}

TEST_F(Keys, BaseDelaysAndThePaceScale) {
    set_uniform([](double lo, double) { return lo; });
    EXPECT_DOUBLE_EQ(_base_delay('a'), 0.014);
    EXPECT_DOUBLE_EQ(_base_delay('?'), 0.104);
    EXPECT_DOUBLE_EQ(_base_delay('\n'), 0.174);
    EXPECT_DOUBLE_EQ(_base_delay(' '), 0.024);
    EXPECT_DOUBLE_EQ(_base_delay('\t'), 0.014);
    const DelayFn one = [](uint) { return 0.01; };
    EXPECT_DOUBLE_EQ(pace_scale("abc", 22.0, one), 1.0);
    EXPECT_DOUBLE_EQ(pace_scale(QString(), 22.0, one), 1.0);
    EXPECT_NEAR(pace_scale(QString(4000, 'x'), 20.0, one), 0.5, 1e-9);  // twice the first 2000
    EXPECT_DOUBLE_EQ(pace_scale(QString(10, 'x'), 0.0, one), 0.0);
    EXPECT_EQ(burst_length(0.7), 1);
    EXPECT_EQ(burst_length(0.69), 2);
    EXPECT_EQ(burst_length(0.4), 2);
    EXPECT_EQ(burst_length(0.39), 3);
}

TEST_F(Keys, BurstsNeverCrossATabOrALineFeed) {
    const DelayFn d = [](uint) { return 0.02; };
    _type_loop(0, QString::fromUtf8("ab\tc😀de\nf"), d, 0.1);  // burst length 3
    EXPECT_EQ(sent, QStringList({"0/61/4 0/61/6 0/62/4 0/62/6", "9/0/0 9/0/2",
                                 "0/63/4 0/63/6 0/d83d/4 0/d83d/6 0/de00/4 0/de00/6 0/64/4 0/64/6",
                                 "0/65/4 0/65/6", "13/0/0 13/0/2", "0/66/4 0/66/6"}));
    // Every pause has the floor: 6 pieces.
    sent.clear();
    const double t0 = clock().mono_now;
    _type_loop(0, "abcd", d, 0.0);
    EXPECT_EQ(sent.size(), 2);
    EXPECT_NEAR(clock().mono_now - t0, 2 * 0.006, 1e-9);
}

TEST_F(Keys, HumanlikeTypingNormalisesLineEndsAndKeepsTheWindowInFront) {
    P::set_os_name("Windows");
    const auto w = window("Notes", "notepad.exe", 3);
    windows.activate(w);
    windows.clear_calls();
    const double t0 = clock().mono_now;
    type_humanlike(w, "a\r\nb\rc");
    EXPECT_EQ(sent, QStringList({"0/61/4 0/61/6", "13/0/0 13/0/2", "0/62/4 0/62/6", "13/0/0 13/0/2", "0/63/4 0/63/6"}));
    // Natural pace: every pause is the drawn delay (the middle of each range here).
    EXPECT_NEAR(clock().mono_now - t0, 3 * 0.028 + 2 * 0.188, 1e-9);
    EXPECT_TRUE(windows.ops().isEmpty());  // in front all along: no focus request
}

TEST_F(Keys, ALostWindowIsBroughtBackOrTypingStops) {
    P::set_os_name("Windows");
    const auto w = window("Notes", "notepad.exe", 3);
    const auto other = window("Other", "other.exe", 4);
    windows.activate(other);
    // Brought back at the check before the first character.
    type_humanlike(w, "hi");
    EXPECT_EQ(windows.active_id, w);
    EXPECT_EQ(sent.size(), 4);  // the Alt tap's two sends, then one per letter
    // A window that refuses the foreground: four attempts 0.2 s apart, then the error.
    sent.clear();
    windows.activate(other);
    windows.activate_refused = true;
    const double t0 = clock().mono_now;
    try {
        type_humanlike(w, "hello");
        FAIL() << "no foreground error";
    } catch (const ForegroundError& e) {
        EXPECT_STREQ(e.what(), "app window foreground mein nahi hai — typing roki");
    }
    EXPECT_NEAR(clock().mono_now - t0, 4 * 0.2, 1e-9);
    EXPECT_EQ(sent.filter(QRegularExpression("^0/")).size(), 0);  // nothing of the text was sent
    // No window: no check at all.
    sent.clear();
    type_humanlike(0, "ok");
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(Keys, TheDefaultSenderTypesThroughSyntheticInput) {
    set_input_sender({});
    _send_chars(QString::fromUtf8("hé😀"));
    _send_vk(VK_RETURN);
    _send_many({_mk(VK_MENU, 0, 0)});
    _send_many({_mk(VK_MENU, 0, KEYEVENTF_KEYUP)});
    EXPECT_EQ(input.log(), QStringList({QString::fromUtf8("type hé😀"), "press enter", "key_down alt", "key_up alt"}));
}

}  // namespace
}  // namespace holtern_test
