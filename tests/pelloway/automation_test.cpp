// Driving the messenger against the fakes: window calls, key presses, clipboard writes and
// waits in the order they happen.
#include "fixture.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/log_capture.h"

namespace pelloway::test {
namespace {

using Automation = PellowayTest;
using zuvo::platform::ProgramOutcome;

const QStringList BRING_FRONT = {"restore WhatsApp", "wait 0.3", "activate WhatsApp", "maximize WhatsApp", "wait 1.0"};

TEST_F(Automation, TheOpenWindowComesToTheFrontMaximised) {
    const WindowId wa = open_messenger();
    {
        std::lock_guard<std::recursive_mutex> l(windows.lock());
        windows.windows.back().minimized = true;
    }
    const auto p = make();
    EXPECT_EQ(p->_focus_or_open_wa(), std::optional<WindowId>(wa));
    EXPECT_EQ(timeline.events(), QStringList{"list"} + BRING_FRONT);
    const auto w = windows.window(wa);
    EXPECT_TRUE(w->maximized && !w->minimized);
    EXPECT_EQ(windows.active_id, wa);
}

TEST_F(Automation, TheWindowIsFoundByTitleInStackingOrder) {
    windows.add("WhatsApp Web - Firefox");  // lowest
    const WindowId top = windows.add("(3) WhatsApp");
    windows.add("whatsapp notes");          // lower case only: not the messenger
    const WindowId hidden = windows.add("WhatsApp");
    {
        std::lock_guard<std::recursive_mutex> l(windows.lock());
        windows.windows.front().visible = false;
    }
    ASSERT_EQ(windows.windows.front().id, hidden);
    const auto p = make();
    EXPECT_EQ(p->_focus_or_open_wa(), std::optional<WindowId>(top));
}

TEST_F(Automation, StartsTheAppThroughItsUriAndWaitsForTheWindow) {
    windows.on_list = [this](int n) {
        if (n == 3) windows.add("WhatsApp");
    };
    const auto p = make();
    ASSERT_TRUE(p->_focus_or_open_wa());
    EXPECT_EQ(timeline.events(),
              QStringList({"list", "open whatsapp:", "wait 0.5", "list", "wait 0.5", "list"}) + BRING_FRONT);
}

TEST_F(Automation, AWindowThatNeverShowsEndsAfterEighteenPolls) {
    const auto p = make();
    zuvo::test::LogCapture log;
    EXPECT_EQ(p->_focus_or_open_wa(), std::nullopt);
    QStringList expected{"list", "open whatsapp:"};
    for (int i = 0; i < 18; ++i) expected << "wait 0.5" << "list";
    EXPECT_EQ(timeline.events(), expected);
    EXPECT_EQ(log.lines(), QStringList{"[WA] Window detect nahi hua, continue anyway..."});
}

TEST_F(Automation, NothingHandlingTheUriMeansTheAppCannotOpen) {
    url_opens = false;
    const auto p = make();
    EXPECT_EQ(p->_focus_or_open_wa(), std::nullopt);
    EXPECT_EQ(timeline.events(), QStringList({"list", "open whatsapp:"}));
}

TEST_F(Automation, OnWindowsPowerShellStartsTheAppAndCmdIsTheFallback) {
    zuvo::platform::set_os_name("Windows");
    const QStringList ps_args = {"-NoProfile", "-Command",
                                 "Start-Process 'shell:AppsFolder\\5319275A.WhatsAppDesktop_cv1g1gvanyjgm!App'"};
    const QStringList cmd_args = {"/c", "start", "whatsapp:"};
    const struct {
        bool powershell, cmd;
        int calls;
        bool opens;
    } cases[] = {{true, true, 1, true}, {false, true, 2, true}, {false, false, 2, false}};
    for (const auto& c : cases) {
        zuvo::platform::FakeProgramRunner r;
        if (c.powershell) r.install(POWERSHELL);
        if (c.cmd) r.install("cmd");
        zuvo::platform::set_program_runner(&r);
        int lists = 0;
        windows.on_list = [&](int) {
            if (++lists == 2) windows.add("WhatsApp");
        };
        const auto p = make();
        EXPECT_EQ(p->_focus_or_open_wa().has_value(), c.opens);
        const auto calls = r.calls();
        ASSERT_EQ(int(calls.size()), c.calls);
        EXPECT_EQ(calls[0].program, POWERSHELL);
        EXPECT_EQ(calls[0].args, ps_args);
        EXPECT_TRUE(calls[0].detached);
        if (c.calls == 2) {
            EXPECT_EQ(calls[1].program, "cmd");
            EXPECT_EQ(calls[1].args, cmd_args);
        }
        zuvo::platform::set_program_runner(&runner);
        windows.on_list = nullptr;
        std::lock_guard<std::recursive_mutex> l(windows.lock());
        windows.windows.clear();
    }
    EXPECT_FALSE(timeline.events().contains("open whatsapp:"));
}

TEST_F(Automation, TheContactIsPastedIntoTheChatSearch) {
    const WindowId wa = open_messenger();
    windows.active_id = wa;
    const auto p = make();
    p->_wa_search_contact("  Ravi 🙂 कुमार \n");
    EXPECT_EQ(timeline.events(),
              QStringList({"key ctrl+f", "wait 1.2", "key ctrl+a", "wait 0.15", "key delete", "wait 0.2", "active",
                           "layout WhatsApp 04090409", "wait 0.05", "clip text Ravi 🙂 कुमार", "key ctrl+v", "wait 2.8",
                           "key down", "wait 0.5", "key enter", "wait 2.0", "wait 0.5"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Ravi 🙂 कुमार");

    timeline.clear();
    p->_wa_search_contact(" \t ");
    EXPECT_TRUE(timeline.events().isEmpty()) << timeline.events().join(", ").toStdString();
}

TEST_F(Automation, TheClipboardCommandDoublesEverySingleQuote) {
    const QString path = QString::fromUtf8("C:\\Users\\Ravi\\client's ‘old’ ‚draft‛ सूची.pdf");
    EXPECT_EQ(clip_file_command(path),
              QString::fromUtf8("Add-Type -AssemblyName System.Windows.Forms; $fc = New-Object "
                                "System.Collections.Specialized.StringCollection; $fc.Add('C:\\Users\\Ravi\\client''s "
                                "‘‘old’’ ‚‚draft‛‛ सूची.pdf') | Out-Null; [System.Windows.Forms.Clipboard]::SetFileDropList($fc)"));
    EXPECT_EQ(clip_file_argv("C:\\a b.pdf"),
              QStringList({"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", clip_file_command("C:\\a b.pdf")}));
}

TEST_F(Automation, OnWindowsTheFileGoesToTheClipboardThroughPowerShell) {
    zuvo::platform::set_os_name("Windows");
    ProgramOutcome late;
    late.started = true;
    late.timed_out = true;
    const struct {
        bool installed;
        std::optional<ProgramOutcome> outcome;
        bool ok;
        QStringList log;
    } cases[] = {
        {true, zuvo::platform::program_ok(), true, {}},
        {true, zuvo::platform::program_failed(1), false, {}},
        {true, late, false, {"[ClipFile] timed out after 10 seconds"}},
        {false, std::nullopt, false, {"[ClipFile] cannot start " + POWERSHELL}},
    };
    for (const auto& c : cases) {
        zuvo::platform::FakeProgramRunner r;
        if (c.installed) r.install(POWERSHELL);
        if (c.outcome) r.script(POWERSHELL, {}, *c.outcome);
        zuvo::platform::set_program_runner(&r);
        const auto p = make();
        zuvo::test::LogCapture log;
        EXPECT_EQ(p->_copy_file_to_clipboard("C:\\Docs\\a.pdf"), c.ok);
        EXPECT_EQ(log.lines(), c.log);
        ASSERT_EQ(r.calls().size(), 1u);
        EXPECT_EQ(r.calls()[0].program, POWERSHELL);
        EXPECT_EQ(r.calls()[0].args, clip_file_argv("C:\\Docs\\a.pdf"));
        EXPECT_EQ(r.calls()[0].timeout_ms, 10000);
        zuvo::platform::set_program_runner(&runner);
    }
}

TEST_F(Automation, ElsewhereTheFileGoesToTheClipboardAsItsUri) {
    const QString path = file("Documents/client's list.pdf");
    const auto p = make();
    EXPECT_TRUE(p->_copy_file_to_clipboard(path));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_EQ(timeline.events(), QStringList{"clip files " + QUrl::fromLocalFile(path).toString()});
    EXPECT_TRUE(runner.calls().empty());
}

}  // namespace
}  // namespace pelloway::test
