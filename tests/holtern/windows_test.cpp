// Window matching and focus, on the Windows road over the fake window system.
#include "fixture.h"

namespace holtern_test {
namespace {

using namespace holtern;

class Windows : public HolternTest {};

TEST_F(Windows, OffWindowsThereAreNoWindowsToMatch) {
    P::set_os_name("Linux");
    window("Notes - Notepad", "notepad.exe", 7);
    EXPECT_TRUE(_visible_windows().empty());
    EXPECT_TRUE(_match_windows(entry("Notepad"), _visible_windows()).empty());
}

TEST_F(Windows, VisibleTitledWindowsWithTheirProgramsQueriedOncePerProcess) {
    P::set_os_name("Windows");
    const auto a = window("New Tab - Google Chrome", "chrome.exe", 10);
    const auto b = window("Settings - Google Chrome", "", 10);
    windows.add("", QRect(), QString(), 11);  // no title
    const auto hidden = window("Hidden", "x.exe", 12);
    const auto mini = window("Mini", "Notepad++.EXE", 13);
    const auto gone = window("Unknown", "", 14);  // its process cannot be queried
    {
        std::lock_guard<std::recursive_mutex> l(windows.lock());
        for (auto& w : windows.windows) {
            if (w.id == hidden) w.visible = false;
            if (w.id == mini) w.minimized = true;
        }
    }
    const auto wins = _visible_windows();
    // The fake lists the top of the stacking order first.
    ASSERT_EQ(wins.size(), 4u);
    EXPECT_EQ(wins[0].hwnd, gone);
    EXPECT_EQ(wins[0].exe, "");
    EXPECT_EQ(wins[1].hwnd, mini);
    EXPECT_EQ(wins[1].exe, "notepad++");
    EXPECT_EQ(wins[2].hwnd, b);
    EXPECT_EQ(wins[2].exe, "chrome");
    EXPECT_EQ(wins[3].hwnd, a);
    EXPECT_EQ(wins[3].title, "New Tab - Google Chrome");
    EXPECT_EQ(procs.calls("process"), 3);  // pids 14, 13 and 10
}

TEST_F(Windows, MatchingByProgramAliasOrTitle) {
    struct Case {
        const char* what;
        AppEntry e;
        WindowRecord w;
        bool match;
    };
    const std::vector<Case> cases = {
        {"program rule", entry("Google Chrome"), {1, "anything", "chrome"}, true},
        {"title rule without a program", entry("Google Chrome"), {1, "New Tab - Google Chrome", ""}, true},
        {"title lacks a token", entry("Google Chrome"), {1, "Chrome", ""}, false},
        {"long token inside the program", entry("Notepad"), {1, "x", "notepad++"}, true},
        {"word inside winword", entry("Microsoft Word"), {1, "x", "winword"}, true},
        {"short token only when equal", entry("Git Bash"), {1, "x", "git-bash"}, true},
        {"git alone never inside", entry("Git"), {1, "x", "git-bash"}, false},
        {"git equal", entry("Git"), {1, "x", "git"}, true},
        {"alias decides", entry("Visual Studio Code", {"code"}), {1, "x", "code"}, true},
        {"shared host by title", entry("Calculator"), {1, "Calculator", "applicationframehost"}, true},
        {"substring of a title word", entry("Paint"), {1, "Paint.NET", "paintdotnet"}, true},
        {"generic words dropped", entry("Microsoft Edge"), {1, "Start - Microsoft", ""}, false},
        {"edge inside msedge", entry("Microsoft Edge"), {1, "x", "msedge"}, true},
        {"only generic words", entry("Windows"), {1, "Windows Update", ""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!_match_windows(c.e, {c.w}).empty(), c.match);
    }
    EXPECT_EQ(_entry_tokens(entry("Paint 3D")), QStringList({"paint", "3d"}));
    EXPECT_EQ(_entry_tokens(entry("Windows Terminal")), QStringList({"terminal"}));
    const std::vector<WindowRecord> wins = {{1, "a", "chrome"}, {2, "b", "code"}, {3, "c", "chrome"}};
    EXPECT_EQ(_match_windows(entry("Google Chrome"), wins), std::vector<WindowId>({1, 3}));
}

TEST_F(Windows, FocusRestoresTapsAltThenAsksForTheForeground) {
    P::set_os_name("Windows");
    const auto id = window("Notes", "notepad.exe", 5);
    windows.minimize(id);
    windows.clear_calls();
    QStringList order;
    set_input_sender([&](const std::vector<INPUT>& in) {
        for (const INPUT& r : in)
            order << QStringLiteral("vk %1 flags %2 after %3").arg(r.u.ki.wVk).arg(r.u.ki.dwFlags).arg(windows.ops().join(','));
    });
    EXPECT_TRUE(focus_window(id));
    EXPECT_EQ(order, QStringList({"vk 18 flags 0 after restore", "vk 18 flags 2 after restore"}));
    EXPECT_EQ(windows.ops(), QStringList({"restore", "activate"}));
    // A window not minimised is only shown.
    windows.clear_calls();
    EXPECT_TRUE(focus_window(id));
    EXPECT_EQ(windows.ops(), QStringList({"show", "activate"}));
}

TEST_F(Windows, AFailedFocusIsLoggedAndAnswersFalse) {
    P::set_os_name("Windows");
    EXPECT_FALSE(focus_window(0x999));
    EXPECT_TRUE(logs().contains("[Apps] focus: window ab nahi hai"));
    const auto id = window("Notes", "notepad.exe", 5);
    windows.activate_refused = true;
    EXPECT_FALSE(focus_window(id));
    EXPECT_EQ(logs().lines().size(), 2);
    EXPECT_TRUE(logs().lines().last().startsWith("[Apps] focus: "));
}

}  // namespace
}  // namespace holtern_test
