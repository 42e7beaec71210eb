#include <gtest/gtest.h>

#include "zuvo/clock.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/fake_window_system.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"

using namespace zuvo::platform;
using zuvo::test::PrivateX;
using zuvo::test::TestXWindow;

TEST(Input, KeyNamesAndCombos) {
    struct Case {
        const char* combo;
        QStringList keys;
    };
    const Case cases[] = {
        {"ctrl+c", {"ctrl", "c"}},
        {"ctrl + shift + esc", {"ctrl", "shift", "esc"}},
        {"ctrl++", {"ctrl", "+"}},
        {"+", {"+"}},
        {"alt+f4", {"alt", "f4"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SyntheticInput::split_combo(QString::fromUtf8(c.combo)), c.keys) << c.combo;
    for (const char* name : {"enter", "Enter", "return", "tab", "ctrl", "alt", "shift", "win", "f5", "f24", "esc",
                             "pageup", "pgdn", "volumemute", "printscreen", "a", "Z", "7", ".", ",", "=", "-", "`", "é"})
        EXPECT_TRUE(SyntheticInput::known_key(QString::fromUtf8(name))) << name;
    for (const char* name : {"", "f25", "control-alt", "ctrlx", "enterr"})
        EXPECT_FALSE(SyntheticInput::known_key(QString::fromUtf8(name))) << name;
}

TEST(Input, FakeRecordsCallsWithTimeAndTarget) {
    struct StepClock : zuvo::Clock {
        double monotonic() const override { return now; }
        double now = 7.0;
    } clock;
    zuvo::set_clock(&clock);
    FakeWindowSystem windows;
    const WindowId wa = windows.add(QStringLiteral("WhatsApp"));
    windows.active_id = wa;
    FakeSyntheticInput input;
    input.windows = &windows;

    EXPECT_TRUE(input.hotkey(QStringLiteral("ctrl+f")).ok);
    clock.now = 8.2;
    EXPECT_TRUE(input.type_text(QStringLiteral("Dorvin ✓")).ok);
    EXPECT_TRUE(input.press(QStringLiteral("down")).ok);
    EXPECT_TRUE(input.click(QPoint(960, 972)).ok);
    EXPECT_TRUE(input.click(std::nullopt, MouseButton::Right, 2).ok);
    EXPECT_TRUE(input.scroll(-3).ok);
    EXPECT_TRUE(input.mouse_move(QPoint(5, 6)).ok);
    EXPECT_EQ(*input.mouse_position(), QPoint(5, 6));
    EXPECT_FALSE(input.press(QStringLiteral("nokey")).ok);
    input.failing.insert(QStringLiteral("chord"));
    EXPECT_EQ(input.chord({QStringLiteral("ctrl"), QStringLiteral("v")}).error, QStringLiteral("scripted failure"));

    EXPECT_EQ(input.log(), QStringList({"chord ctrl+f", "type Dorvin ✓", "press down", "click 960,972",
                                        "click right x2", "scroll -3", "move 5,6", "press nokey", "chord ctrl+v"}));
    const auto calls = input.calls();
    EXPECT_DOUBLE_EQ(calls[0].at, 7.0);
    EXPECT_DOUBLE_EQ(calls[1].at, 8.2);
    EXPECT_EQ(calls[0].target, wa);

    input.is_available = false;
    EXPECT_FALSE(input.press(QStringLiteral("enter")).ok);
    EXPECT_FALSE(input.mouse_position().has_value());
    zuvo::set_clock(nullptr);
}

TEST(Input, NoDisplayIsUnavailable) {
    XTestInput x(QStringLiteral(":65002"));
    EXPECT_FALSE(x.available());
    const InputOutcome o = x.hotkey(QStringLiteral("ctrl+c"));
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("display"))) << o.error.toStdString();
    EXPECT_FALSE(x.mouse_position().has_value());
}

class InputX11Test : public zuvo::test::HomeTest, public ::testing::WithParamInterface<bool> {};

// Keys, chords, text and the mouse reach a real window, with and without a window manager.
TEST_P(InputX11Test, ReachesTheFocusedWindow) {
    ZUVO_PRIVATE_X(x, PrivateX::Options{GetParam(), 1024, 768});
    X11WindowSystem windows(x.display());
    XTestInput input(x.display());
    ASSERT_TRUE(input.available());
    EXPECT_EQ(input.screen_size(), QSize(1024, 768));

    TestXWindow::Options o;
    o.title = QStringLiteral("Typing target");
    o.rect = QRect(100, 100, 500, 400);
    TestXWindow target(x.display(), o);
    ASSERT_TRUE(target.ok() && target.wait_mapped());
    ASSERT_TRUE(windows.activate(target.id()).ok);

    ASSERT_TRUE(input.hotkey(QStringLiteral("ctrl+c")).ok);
    ASSERT_TRUE(input.chord({QStringLiteral("ctrl"), QStringLiteral("shift"), QStringLiteral("esc")}).ok);
    ASSERT_TRUE(input.press(QStringLiteral("f5")).ok);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return target.keys().contains(QStringLiteral("F5")); }, 10000));
    const QStringList keys = target.keys();
    EXPECT_TRUE(keys.contains(QStringLiteral("ctrl+c"))) << keys.join(' ').toStdString();
    EXPECT_TRUE(keys.contains(QStringLiteral("ctrl+shift+Escape"))) << keys.join(' ').toStdString();
    EXPECT_TRUE(keys.contains(QStringLiteral("F5"))) << keys.join(' ').toStdString();

    // Letters in both cases, punctuation, characters the layout lacks, a line break.
    const QString text = QStringLiteral("Hi, Zuvo! ünï – ✓ नम 😀 a+b=c\r\nok\ttab");
    const QString expected = QStringLiteral("Hi, Zuvo! ünï – ✓ नम 😀 a+b=c\nok\ttab");
    ASSERT_TRUE(input.type_text(text).ok);
    // On failure the keys say whether a lost character's press came at all, and as what.
    EXPECT_TRUE(zuvo::test::wait_until([&] { return target.typed() == expected; }, 15000))
        << target.typed().toStdString() << "\nkeys: " << target.keys().join(' ').toStdString();

    // Mouse: move, click inside the window, wheel both ways.
    const QRect r = windows.window(target.id())->rect;
    const QPoint inside = r.center();
    ASSERT_TRUE(input.mouse_move(inside).ok);
    EXPECT_EQ(input.mouse_position(), std::optional<QPoint>(inside));
    ASSERT_TRUE(input.click(QPoint(inside.x() + 5, inside.y() + 7)).ok);
    ASSERT_TRUE(input.scroll(2).ok);
    ASSERT_TRUE(input.scroll(-1).ok);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return target.buttons().size() >= 4; }, 10000));
    const QStringList b = target.buttons();
    ASSERT_EQ(b.size(), 4) << b.join(' ').toStdString();
    EXPECT_TRUE(b[0].startsWith(QStringLiteral("1@")));
    EXPECT_EQ(b.mid(1), QStringList({"4", "4", "5"}));

    // An unknown key presses nothing.
    const int before = target.keys().size();
    EXPECT_FALSE(input.chord({QStringLiteral("ctrl"), QStringLiteral("nokey")}).ok);
    ASSERT_TRUE(input.press(QStringLiteral("enter")).ok);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return target.keys().size() > before; }, 10000));
    EXPECT_EQ(target.keys().mid(before), QStringList({"Return"}));
}

class InputX11BusyTest : public zuvo::test::HomeTest {};

// A busy window gets its first keys and, while it is still reading them, text that borrows key
// codes: it reads every character all the same.
TEST_F(InputX11BusyTest, ReadsBorrowedCodesRightAfterItsFirstKeys) {
    ZUVO_PRIVATE_X(x, PrivateX::Options{false, 1024, 768});
    X11WindowSystem windows(x.display());
    XTestInput input(x.display());
    ASSERT_TRUE(input.available());
    TestXWindow::Options o;
    o.title = QStringLiteral("Busy target");
    o.rect = QRect(100, 100, 500, 400);
    o.lag_ms = 30;
    TestXWindow target(x.display(), o);
    ASSERT_TRUE(target.ok() && target.wait_mapped());
    ASSERT_TRUE(windows.activate(target.id()).ok);

    ASSERT_TRUE(input.hotkey(QStringLiteral("ctrl+c")).ok);
    ASSERT_TRUE(input.press(QStringLiteral("f5")).ok);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return target.keys().contains(QStringLiteral("F5")); }, 10000));
    const QString text = QStringLiteral("ünï – ✓ नम 😀");
    ASSERT_TRUE(input.type_text(text).ok);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return target.typed() == text; }, 15000))
        << target.typed().toStdString() << "\nkeys: " << target.keys().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Road, InputX11Test, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WindowManager" : "BareDisplay"; });
