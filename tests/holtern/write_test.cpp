// Writing a text into an app on the fake editor: every status and message, the methods in
// turn, the Notepad step, the debug dump, and an unreadable editor kept as it is.
#include <QClipboard>
#include <QGuiApplication>

#include "fixture.h"
#include "zuvo_test/fake_ui_automation.h"

namespace holtern_test {
namespace {

using namespace holtern;
using Control = P::FakeUiAutomation::Control;
using Takes = P::FakeUiAutomation::Takes;

class Write : public HolternTest {
protected:
    void SetUp() override {
        HolternTest::SetUp();
        P::set_os_name("Windows");
        ua.attach(input);
        ua.clipboard_text = [] { return QGuiApplication::clipboard()->text(); };
        qunsetenv("ZEDO_VIVAD");
    }
    void TearDown() override {
        qunsetenv("ZEDO_VIVAD");
        HolternTest::TearDown();
    }
    // The app "Vexlo Pad", running, with one editor; `native` 0 gives no own window handle.
    ElementId app(const QString& name = "Vexlo Pad", WindowId native = 0x77, QString text = QString()) {
        index_of({name});
        hwnd = window(name + " - doc", "vexlopad.exe", 9);
        if (name.contains("Notepad")) {
            procs.procs.back().name = "notepad.exe";
        }
        Control c;
        c.window = hwnd;
        c.native = native;
        c.focused = true;
        c.text = text;
        return ua.add(c);
    }
    WindowId hwnd = 0;
};

TEST_F(Write, MessageTypingCountsCodePoints) {
    const ElementId ed = app();
    const WriteResult r = write_text("vexlo pad", QString::fromUtf8("hi 😀😀😀"));
    EXPECT_EQ(r.to_json().dump(), R"j({"found":true,"ok":true,"status":"written","name":"Vexlo Pad","message":"✍️ Vexlo Pad mein type kar diya (6 akshar)","alternatives":[],"hwnd":)j" +
                                      std::to_string(hwnd) + "}");
    EXPECT_EQ(ua.text(ed), QString::fromUtf8("hi 😀😀😀"));
    EXPECT_EQ(ua.ops().filter("init_thread").size(), 1);
    EXPECT_EQ(ua.ops().filter("end_thread").size(), 1);
}

TEST_F(Write, EachMethodFallsThroughToTheNext) {
    struct Case {
        const char* what;
        WindowId native;
        Takes chars, keys, values;
        bool value_settable;
        QString status, message;
        QStringList logs;
    };
    const QString typed = "✍️ Vexlo Pad mein type kar diya (5 akshar)";
    const QString set = "✍️ Vexlo Pad mein likh diya (5 akshar)";
    const QString not_written = "⚠️ Vexlo Pad khul gaya par text likha nahi ja saka (app text-input allow nahi kar rahi?)";
    const std::vector<Case> cases = {
        {"messages echo in lower case", 0x77, Takes::Lower, Takes::Echo, Takes::Echo, true, "written", typed, {}},
        {"messages dropped: the value", 0x77, Takes::Ignore, Takes::Echo, Takes::Echo, true, "written", set,
         {"[Apps] WM_CHAR typing verify fail — UIA se theek kar raha hoon"}},
        {"live typing", 0, Takes::Echo, Takes::Echo, Takes::Echo, true, "written", typed, {}},
        {"live typing dropped: the value", 0, Takes::Echo, Takes::Ignore, Takes::Echo, true, "written", set,
         {"[Apps] live typing verify fail — UIA se theek kar raha hoon"}},
        {"no setter: the paste", 0x77, Takes::Ignore, Takes::Echo, Takes::Echo, false, "written", set,
         {"[Apps] WM_CHAR typing verify fail — UIA se theek kar raha hoon", "[Apps] UIA set: edit text cannot be set"}},
        {"one letter lost everywhere", 0x77, Takes::DropFirst, Takes::DropFirst, Takes::DropFirst, true, "not_written",
         not_written, {"[Apps] WM_CHAR typing verify fail — UIA se theek kar raha hoon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P::FakeUiAutomation fresh;
        P::set_ui_automation(&fresh);
        fresh.attach(input);
        fresh.clipboard_text = [] { return QGuiApplication::clipboard()->text(); };
        reset_index_state();
        windows.windows.clear();
        index_of({"Vexlo Pad"});
        hwnd = window("Vexlo Pad - doc", "vexlopad.exe", 9);
        Control k;
        k.window = hwnd;
        k.native = c.native;
        k.focused = true;
        k.chars = c.chars;
        k.keys = c.keys;
        k.values = c.values;
        k.value_settable = k.edit_settable = c.value_settable;
        fresh.add(k);
        zuvo::test::LogCapture log;
        const WriteResult r = write_text("vexlo pad", "Hello");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.ok, c.status == "written");
        EXPECT_EQ(r.message, c.message);
        QStringList lines = log.lines().filter("[Apps]");
        lines.removeAll("[Apps] index ready: 1 apps");
        EXPECT_EQ(lines, c.logs);
        P::set_ui_automation(&ua);
    }
}

TEST_F(Write, TheCheckFoldsCaseFullyAndIgnoresWhiteSpace) {
    const ElementId ed = app();
    ua.control(ed)->chars = Takes::Upper;  // "Straße" arrives as "STRASSE"
    WriteResult r = write_text("vexlo pad", QString::fromUtf8("Straße  Zwei"));
    EXPECT_EQ(ua.text(ed), QString::fromUtf8("STRASSE  ZWEI"));
    EXPECT_EQ(r.status, "written");
    EXPECT_EQ(r.message, QString::fromUtf8("✍️ Vexlo Pad mein type kar diya (12 akshar)"));
    // Line breaks in place of blanks still pass.
    ua.control(ed)->text = QString();
    ua.control(ed)->chars = Takes::Ignore;
    ua.control(ed)->values = Takes::Echo;
    r = write_text("vexlo pad", "one two\tthree");
    EXPECT_EQ(r.status, "written");
}

TEST_F(Write, TheTextStartsOnANewLineAfterWhatTheEditorHolds) {
    // Message typing starts a new line at the caret; the value is the old text, a line feed, the text.
    ElementId ed = app("Vexlo Pad", 0x77, "line");
    EXPECT_EQ(write_text("vexlo pad", "next").status, "written");
    EXPECT_EQ(ua.text(ed), "line\r\nnext");
    ua.control(ed)->text = "line";
    EXPECT_EQ(write_text("vexlo pad", "next", 15.0, false).message, "✍️ Vexlo Pad mein likh diya (4 akshar)");
    EXPECT_EQ(ua.text(ed), "line\nnext");
    ua.control(ed)->text = "line\n";
    write_text("vexlo pad", "next", 15.0, false);
    EXPECT_EQ(ua.text(ed), "line\nnext");
    for (const auto& m : ua.messages()) EXPECT_NE(m.window, 0u);
}

TEST_F(Write, TheNotepadStepOpensANewDocument) {
    const ElementId old = app("Notepad", 0, "already here");
    ua.new_document_on_ctrl_n.insert(hwnd);
    const WriteResult r = write_text("notepad", "fresh");
    EXPECT_EQ(r.status, "written");
    EXPECT_EQ(ua.text(old), "already here");
    EXPECT_EQ(ua.text(old + 1), "fresh");  // no leading line break
    EXPECT_TRUE(input.log().contains("chord ctrl+n"));
}

TEST_F(Write, TheOpenResultComesBackUnchangedWhenNothingIsToBeWritten) {
    app();
    const WriteResult blank = write_text("vexlo pad", " \n\t ");
    EXPECT_EQ(blank.status, "focused");
    EXPECT_TRUE(blank.ok);
    EXPECT_FALSE(ua.ops().contains("init_thread"));
    const WriteResult none = write_text("kholo please", "text");
    EXPECT_EQ(none.status, "notfound");
    EXPECT_EQ(none.message, "❌ 'kholo please' naam ka koi installed app nahi mila.");
}

TEST_F(Write, NoEditor) {
    const QString msg = "⚠️ Vexlo Pad khul gaya par usme likhne ki jagah (editor) nahi mili — ye app text-editor nahi lagta.";
    app();
    // A wait of 0 runs no pass, whatever the open result carried.
    WriteResult r = write_text("vexlo pad", "text", 0);
    EXPECT_EQ(r.status, "no_editor");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, msg);
    EXPECT_TRUE(r.hwnd.has_value());
    // A window without an editor: passes every 0.5 s until the wait is over.
    ua.control(1)->type = "Button";
    const double t0 = clock().wall_now;
    r = write_text("vexlo pad", "text", 2.0);
    EXPECT_EQ(r.status, "no_editor");
    EXPECT_NEAR(clock().wall_now - t0, 2.0, 1e-6);
}

TEST_F(Write, OffWindowsThereIsNoEditor) {
    P::set_os_name("Linux");
    index_of({"Vexlo Pad"});
    const WriteResult r = write_text("vexlo pad", "text", 1.0);
    EXPECT_EQ(r.status, "no_editor");
    EXPECT_EQ(opened.size(), 1);
}

// A clock whose half-second pauses of the editor search can make something happen.
class HookClock : public zuvo::test::ManualClock {
public:
    void sleep(double s) override {
        ManualClock::sleep(s);
        if (s == 0.5 && hook) std::exchange(hook, {})();
    }
    std::function<void()> hook;
};

TEST_F(Write, AWindowThatShowsLaterIsFoundThroughTheIndexName) {
    HookClock hc;
    zuvo::set_clock(&hc);
    index_of({"Vexlo Pad"});
    hc.hook = [&] {
        hwnd = window("Vexlo Pad - doc", "vexlopad.exe", 9);
        Control c;
        c.window = hwnd;
        c.native = 0x77;
        ua.add(c);
    };
    const double t0 = hc.wall_now;
    const WriteResult r = write_text("vexlo pad", "hello");
    zuvo::set_clock(&clock());
    EXPECT_EQ(r.status, "written");
    EXPECT_FALSE(r.hwnd.has_value());  // the open result's, unchanged
    EXPECT_GE(hc.wall_now - t0, 10.5);   // the launch watch, then one pass and its pause
    EXPECT_EQ(ua.text(1), "hello");
}

TEST_F(Write, DebugDumpOnlyWithZedoVivad) {
    app("Vexlo Pad", 0x77);
    ua.control(1)->chars = Takes::Ignore;
    qputenv("ZEDO_VIVAD", "1");
    zuvo::test::LogCapture log;
    write_text("vexlo pad", "it's \"x\"\n");
    EXPECT_TRUE(log.lines().contains(R"([Apps][debug] expected: 'it\'s "x"\n')")) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().contains("[Apps][debug] got     : ''"));
}

TEST_F(Write, AnUnreadableEditorIsNeverReplacedByTheTextAlone) {
    const ElementId ed = app("Vexlo Pad", 0x77);
    ua.control(ed)->text.reset();  // its text cannot be read
    ua.control(ed)->chars = Takes::Ignore;
    ua.control(ed)->keys = Takes::Ignore;
    const WriteResult r = write_text("vexlo pad", "text");
    EXPECT_EQ(r.status, "not_written");
    EXPECT_FALSE(ua.ops().contains("set_value"));
    EXPECT_FALSE(ua.ops().contains("set_edit_text"));
    EXPECT_EQ(input.log().filter("chord ctrl+v").size(), 3);
}

TEST_F(Write, FailuresOfTheAutomationLayerAreErrors) {
    app();
    ua.failing.insert("window_element");
    const WriteResult r = write_text("vexlo pad", "text");
    EXPECT_EQ(r.status, "error");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "❌ Likhne mein error: UiAutomationError: window_element: scripted failure");
    EXPECT_EQ(ua.ops().filter("end_thread").size(), 1);
}

}  // namespace
}  // namespace holtern_test
