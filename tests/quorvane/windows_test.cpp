// Window tools on the fake window system, and on a private X server with a window manager.
#include "fixture.h"
#include "zuvo/synthetic_input.h"
#include "zuvo_test/x_server.h"

namespace {

using qtest::Json;
using qtest::OfficeTest;
using zuvo::test::PrivateX;
using zuvo::test::TestXWindow;

class WindowsFake : public OfficeTest {};

TEST_F(WindowsFake, LastMatchFirstPerSlotAndHalvesOfAnOddScreen) {
    windows.screen = QSize(1921, 1081);
    // add() puts each window on top, so the list (top first) is the reverse of the adds.
    const auto lower = windows.add("Notes — lower", QRect(10, 10, 300, 200));
    const auto upper = windows.add("Notes — upper", QRect(20, 20, 300, 200));
    windows.clear_calls();
    EXPECT_EQ(text("window_snap_to", {{"title", "notes"}, {"position", "left_half"}}), QStringLiteral("✅ notes → left_half (960×1081)"));
    EXPECT_EQ(windows.window(lower)->rect, QRect(0, 0, 960, 1081)) << "the last match in the list";
    EXPECT_EQ(text("window_snap_to", {{"title", "notes"}, {"position", "bottom_right"}}), QStringLiteral("✅ notes → bottom_right (960×540)"));
    EXPECT_EQ(windows.window(lower)->rect, QRect(960, 540, 960, 540));
    windows.clear_calls();
    EXPECT_EQ(text("window_snap_to", {{"title", "notes"}, {"position", "Left_half "}}),
              QStringLiteral("❌ Position: left_half, right_half, top_half, bottom_half, top_left, top_right, bottom_left, bottom_right"));
    EXPECT_TRUE(windows.ops().isEmpty());
    EXPECT_EQ(text("window_snap_to", {{"title", "nothing"}, {"position", "bad"}}), QStringLiteral("❌ Window nahi mila: nothing"));
    EXPECT_EQ(text("window_snap_to", {{"title", "upper"}, {"position", "maximize"}}), QStringLiteral("✅ Maximize: upper"));
    EXPECT_TRUE(windows.window(upper)->maximized);

    EXPECT_EQ(text("window_arrange_side_by_side", {{"title1", "NOTES"}, {"title2", "lower"}}),
              QStringLiteral("✅ Side-by-side:\n  Left:  NOTES\n  Right: lower"));
    EXPECT_EQ(windows.window(upper)->rect, QRect(0, 0, 960, 1081)) << "the first match for a slot";
    EXPECT_EQ(windows.window(lower)->rect, QRect(960, 0, 960, 1081));
    EXPECT_EQ(text("window_arrange_side_by_side", {{"title1", "x"}, {"title2", "notes"}}), QStringLiteral("❌ Window 1 nahi mila: x"));
    EXPECT_EQ(text("window_arrange_side_by_side", {{"title1", "notes"}, {"title2", "y"}}), QStringLiteral("❌ Window 2 nahi mila: y"));

    EXPECT_EQ(text("window_resize", {{"title", "upper"}, {"width", 800.7}, {"height", 600}, {"x", -1}, {"y", 300}}),
              QStringLiteral("✅ upper: 800×600 @ 0,300"));
    EXPECT_EQ(windows.window(upper)->rect, QRect(0, 300, 800, 600));
}

TEST_F(WindowsFake, ListFocusCloseAndActive) {
    windows.add("ab", QRect(0, 0, 400, 300));                       // title too short
    windows.add("Narrow", QRect(0, 0, 50, 300));                     // exactly 50 wide
    const auto hidden = windows.add("Hidden one", QRect(0, 0, 400, 300));
    windows.window(hidden);
    {
        std::lock_guard<std::recursive_mutex> lock(windows.lock());
        for (auto& w : windows.windows)
            if (w.id == hidden) w.visible = false;
    }
    windows.add(QString(51, QChar('z')), QRect(5, 6, 400, 300));
    windows.add("beta", QRect(1, 2, 640, 480));
    const auto alpha = windows.add("Alpha", QRect(3, 4, 100, 51));
    EXPECT_EQ(text("window_list_all"),
              QStringLiteral("🪟 3 Open Windows:\n  [%1] Alpha  (100×51 @ 3,4)\n  [%2] beta  (640×480 @ 1,2)\n  [%3] %4  (400×300 @ 5,6)")
                  .arg(alpha).arg(alpha - 1).arg(alpha - 2).arg(QString(50, QChar('z'))));

    windows.clear_calls();
    EXPECT_EQ(text("window_focus", {{"title_or_hwnd", QString::number(alpha - 1).toStdString()}}), QStringLiteral("✅ Focus: beta"));
    EXPECT_EQ(windows.active_id, alpha - 1);
    EXPECT_EQ(text("window_focus", {{"title_or_hwnd", "0"}}), QStringLiteral("❌ Window nahi mila: 0"));
    EXPECT_TRUE(text("window_focus", {{"title_or_hwnd", " 99999 "}}).startsWith("❌ Error: "));
    windows.minimize(alpha);
    EXPECT_EQ(text("window_focus", {{"title_or_hwnd", "ALPHA"}}), QStringLiteral("✅ Focus: Alpha"));
    EXPECT_FALSE(windows.window(alpha)->minimized);
    EXPECT_EQ(text("window_get_active"),
              QStringLiteral("🪟 Active Window:\n  Title:  Alpha\n  HWND:   %1\n  Size:   100×51\n  Pos:    x=3, y=4").arg(alpha));

    EXPECT_EQ(text("window_close", {{"title", ""}}), QStringLiteral("❌ Window nahi mila: ")) << "an empty title finds nothing";
    EXPECT_EQ(text("window_close", {{"title", "BETA"}, {"force", true}}), QStringLiteral("✅ Window closed: BETA"));
    EXPECT_FALSE(windows.window(alpha - 1).has_value());
    windows.active_id = 0;
    EXPECT_TRUE(text("window_get_active").startsWith("❌ Error: "));

    facilities.windows = false;
    reload();
    for (const char* tool : {"window_list_all", "window_get_active"}) EXPECT_EQ(text(tool), quorvane::windows_missing_text()) << tool;
    EXPECT_TRUE(quorvane::windows_missing_text().endsWith(" chahiye"));
}

class WindowsX11 : public OfficeTest {};

TEST_F(WindowsX11, ListFocusMoveCloseAndAChordReachingTheWindow) {
    ZUVO_PRIVATE_X(x, PrivateX::Options{true, 1280, 800});
    zuvo::platform::X11WindowSystem x11(x.display());
    zuvo::platform::set_window_system(&x11);
    reload();
    TestXWindow::Options a;
    a.title = "Ledger — Zuvo test";
    a.rect = QRect(100, 100, 300, 200);
    TestXWindow ledger(x.display(), a);
    TestXWindow::Options b;
    b.title = "Scratch pad";
    b.rect = QRect(500, 300, 320, 240);
    TestXWindow scratch(x.display(), b);
    ASSERT_TRUE(ledger.wait_mapped() && scratch.wait_mapped());
    ASSERT_TRUE(zuvo::test::wait_until([&] { return text("window_list_all").contains("Scratch pad"); }, 10000));
    const QString list = text("window_list_all");
    EXPECT_TRUE(list.contains(QString("[%1] Ledger — Zuvo test  (").arg(ledger.id()))) << list.toStdString();

    EXPECT_EQ(text("window_focus", {{"title_or_hwnd", "ledger"}}), QStringLiteral("✅ Focus: Ledger — Zuvo test"));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return x11.active() && x11.active()->id == ledger.id(); }, 5000));
    zuvo::platform::XTestInput keys(x.display());
    ASSERT_TRUE(keys.hotkey("ctrl+s").ok);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return ledger.keys().contains("ctrl+s"); }, 5000)) << ledger.keys().join(",").toStdString();

    EXPECT_EQ(text("window_resize", {{"title", "scratch"}, {"width", 400}, {"height", 300}, {"x", 10}, {"y", 20}}),
              QStringLiteral("✅ scratch: 400×300 @ 10,20"));
    EXPECT_TRUE(zuvo::test::wait_until([&] { return x11.window(scratch.id())->rect == QRect(10, 20, 400, 300); }, 5000));
    EXPECT_EQ(text("window_close", {{"title", "scratch"}}), QStringLiteral("✅ Window closed: scratch"));
    EXPECT_TRUE(zuvo::test::wait_until([&] { return scratch.destroyed(); }, 5000));
    zuvo::platform::set_window_system(&windows);
}

}  // namespace
