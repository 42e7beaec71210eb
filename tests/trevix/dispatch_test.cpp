// The feature tool dispatcher's branches: exact texts, cuts, defaults, null versus absent.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>

#include "fixture.h"
#include "trevix/dispatch.h"
#include "trevix/files.h"
#include "trevix/vision.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/manual_clock.h"
#include "zuvo_test/wait.h"

namespace trevix::test {
namespace {

using zuvo::Json;

QString call(const char* name, const char* args = "{}") { return run_feature(QLatin1String(name), Json::parse(args)); }

class TrevixDispatch : public FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        flags().INPUT_OK = true;
        flags().CLIP_OK = true;
        QApplication::clipboard()->clear();
    }
};

TEST_F(TrevixDispatch, SaveMemoryNotesFactsAndTags) {
    EXPECT_EQ(call("save_memory", R"({"type": "note", "title": "Milk", "content": "buy milk", "tags": " a , ,b "})"),
              "✅ Memory saved — note: 'Milk'");
    EXPECT_EQ(KESMARMemory::data()["notes"][0]["tags"], Json::parse(R"(["a", "b"])"));
    const QString content = QString(60, 'x');
    EXPECT_EQ(run_feature("save_memory", Json{{"type", "fact"}, {"content", zuvo::u8(content)}}),
              "✅ Memory saved — fact: '" + QString(50, 'x') + "'");
    EXPECT_EQ(call("save_memory", R"({"type": "preference", "content": "tea"})"), "✅ Memory saved — preference: 'tea'");
    EXPECT_EQ(KESMARMemory::data()["facts"].size(), 2u);
    EXPECT_EQ(KESMARMemory::data()["notes"].size(), 1u);
    EXPECT_EQ(call("save_memory", R"({"content": "plain"})"), "✅ Memory saved — note: 'plain'");
    EXPECT_EQ(KESMARMemory::data()["notes"][1]["tags"], Json::array());
    // A null is passed on as null: the title must be a text.
    EXPECT_THROW(call("save_memory", R"({"content": "c", "title": null})"), TypeError);
    EXPECT_THROW(call("save_memory", R"({"content": "c", "tags": 5})"), TypeError);
}

TEST_F(TrevixDispatch, SearchAndSummaryTexts) {
    EXPECT_EQ(call("search_memory", R"({"query": "zzz"})"), "Koi memory nahi mili.");
    EXPECT_EQ(call("get_memory_summary"),
              "🧠 Memory:\n  Conversations:0\n  Notes:0\n  Facts:0\n\nRecent:\n(none yet)");
    KESMARMemory::add_note("only a title", "");
    KESMARMemory::add_conversation("user", QString(200, 'q'));
    EXPECT_EQ(call("search_memory", R"({"query": ""})"),
              "🧠 2 memories found:\n  [conversation] " + QString(180, 'q') + "\n  [note] only a title");
    EXPECT_EQ(call("search_memory", R"({"query": "", "limit": 1})"), "🧠 1 memories found:\n  [conversation] " + QString(180, 'q'));
    EXPECT_THROW(call("search_memory", R"({"query": "", "limit": "3"})"), TypeError);
    EXPECT_EQ(call("get_memory_summary"),
              "🧠 Memory:\n  Conversations:1\n  Notes:1\n  Facts:0\n\nRecent:\nUser: " + QString(200, 'q'));
}

TEST_F(TrevixDispatch, ReadFileRoads) {
    EXPECT_EQ(call("read_file"), "📂 File path batao. Bol: '[filename] padho' ya full path do.");
    EXPECT_EQ(call("read_file", R"({"file_path": null})"), "📂 File path batao. Bol: '[filename] padho' ya full path do.");
    EXPECT_EQ(call("read_file", R"({"file_path": "nothing_here.JPG"})"), "❌ Image not found: nothing_here.JPG");
    EXPECT_EQ(call("read_file", R"({"file_path": "nothing_here.DOCX"})"), "Not found: nothing_here.DOCX");
    EXPECT_EQ(call("read_file", R"({"file_path": ".gitignore"})"), "Not found: .gitignore") << "the PDF road";
    // A bare name prefers the PDF among the matches.
    write(home().file("Documents/report.txt"), "text");
    write(home().file("Documents/report.pdf"), "%PDF-broken");
    EXPECT_TRUE(PDFReader::find_and_extract("report").first.value_or("").endsWith("report.pdf"));
}

TEST_F(TrevixDispatch, BrowseFilesTexts) {
    EXPECT_EQ(call("browse_files", R"({"action": "find_file"})"), "❌ Filename batao");
    EXPECT_EQ(call("browse_files", R"({"action": "find_file", "filename": "zz_none"})"), "❌ 'zz_none' nahi mila");
    EXPECT_EQ(call("browse_files", R"({"action": "find_pdfs"})"), "No PDFs found");
    EXPECT_EQ(call("browse_files", R"({"action": "other"})"), "Unknown action");
    EXPECT_EQ(call("browse_files"), FileBrowser::recent_files());
    for (int i = 0; i < 17; ++i) write(home().file(QStringLiteral("Documents/f%1.PDF").arg(i)), "x");
    const QStringList lines = call("browse_files", R"({"action": "find_pdfs"})").split('\n');
    EXPECT_EQ(lines.size(), 16) << "a head line and 15 paths";
    EXPECT_EQ(lines[0], "📄 PDFs:");
    EXPECT_TRUE(lines[1].startsWith("  • " + home().path()));
    write(home().file("Documents/Report.PDF"), "x");
    EXPECT_TRUE(call("browse_files", R"({"action": "find_file", "filename": "report"})").startsWith("🔍 Found:\n  • "));
}

TEST_F(TrevixDispatch, ClipboardGetSetAndApps) {
    EXPECT_EQ(call("clipboard_action", R"({"action": "get"})"), "Clipboard empty");
    EXPECT_EQ(call("clipboard_action", R"({"action": "set", "text": "  hi\n"})"), "✅ Clipboard set");
    EXPECT_EQ(QApplication::clipboard()->text(), "  hi\n");
    EXPECT_EQ(call("clipboard_action", R"({"action": "get"})"), "📋 Clipboard:\n  hi\n") << "not trimmed";
    EXPECT_EQ(call("clipboard_action", R"({"action": "nope"})"), "Unknown action");

    zuvo::test::ClockGuard clock;
    windows.add("Untitled - Notepad");
    EXPECT_EQ(call("clipboard_action", R"({"action": "copy_from_app", "source_app": "word"})"), "❌ Window 'word' not found");
    // Notepad copies nothing: the old clipboard text is not taken for a copy.
    EXPECT_EQ(call("clipboard_action", R"({"action": "copy_from_app", "source_app": "notepad"})"),
              "❌ Nothing copied from 'notepad'");
    EXPECT_EQ(input.log().mid(0, 2), QStringList({"chord ctrl+a", "chord ctrl+c"}));
    input.clear_calls();
    EXPECT_EQ(call("clipboard_action", R"({"action": "paste_to_app", "dest_app": "NOTEPAD", "text": "abc"})"), "✅ Pasted");
    EXPECT_EQ(input.log(), QStringList({"chord ctrl+v"}));
    EXPECT_EQ(call("clipboard_action", R"({"action": "paste_to_app", "dest_app": "zz", "text": "x"})"), "❌ Failed");
    EXPECT_EQ(QApplication::clipboard()->text(), "x") << "the new text stays";
}

TEST_F(TrevixDispatch, RunInVscodeTakesOnlyTheEditor) {
    zuvo::test::ClockGuard clock;
    windows.add("Barcode shop - Browser");
    EXPECT_EQ(call("clipboard_action", R"J({"action": "run_in_vscode", "text": "print(1)"})J"), "❌ VSCode not found");
    const auto code = windows.add("main.py - Visual Studio Code");
    input.clear_calls();
    QApplication::clipboard()->setText("from the clipboard");
    EXPECT_EQ(call("clipboard_action", R"({"action": "run_in_vscode"})"), "Code pasted and run in VSCode");
    EXPECT_EQ(windows.active_id, code);
    EXPECT_EQ(input.log(), QStringList({"chord ctrl+`", "chord ctrl+v", "press enter"}));
    EXPECT_EQ(QApplication::clipboard()->text(), "from the clipboard");
    flags().INPUT_OK = false;
    EXPECT_TRUE(call("clipboard_action", R"({"action": "run_in_vscode"})").endsWith(" not installed"));
    EXPECT_TRUE(call("clipboard_action", R"({"action": "copy_from_app"})").startsWith("❌ "));
}

TEST_F(TrevixDispatch, ScreenControlActions) {
    zuvo::test::ClockGuard clock;
    input.pointer = {500, 500};
    EXPECT_EQ(call("screen_control", R"({"action": "click", "x": 100, "y": 200, "double": true})"), "✅ Clicked (100,200)");
    EXPECT_EQ(call("screen_control", R"({"action": "hotkey", "keys": " ctrl , shift ,s "})"), "✅ Hotkey: ctrl+shift+s");
    EXPECT_EQ(call("screen_control", R"({"action": "scroll", "direction": "up", "amount": 5})"), "✅ Scrolled");
    EXPECT_EQ(call("screen_control", R"({"action": "scroll", "direction": "DOWN"})"), "✅ Scrolled");
    EXPECT_EQ(call("screen_control", R"({"action": "scroll"})"), "✅ Scrolled");
    EXPECT_EQ(call("screen_control", R"({"action": "move", "x": 7, "y": 8})"), "✅ Moved");
    const double before = clock.clock.monotonic();
    EXPECT_EQ(call("screen_control", R"({"action": "type", "text": "abc"})"), "✅ Typed");
    EXPECT_NEAR(clock.clock.monotonic() - before, 2 * 0.03 + 0.05, 1e-9) << "0.03 s between keys, 0.05 s after";
    EXPECT_EQ(call("screen_control", R"({"action": "jump"})"), "Unknown action");
    EXPECT_EQ(input.log(), QStringList({"click 100,200 x2", "chord ctrl+shift+s", "scroll 5", "scroll 3", "scroll -3",
                                        "move 7,8", "type a", "type b", "type c"}));
    // A click at the default (0, 0) leaves the pointer in the fail-safe corner: the next action fails.
    EXPECT_EQ(call("screen_control", R"({"action": "click"})"), "✅ Clicked (0,0)");
    EXPECT_TRUE(call("screen_control", R"({"action": "move", "x": 5, "y": 5})").startsWith("❌ Error: Fail-safe"));
    input.pointer = {10, 10};
    input.failing.insert("chord");
    EXPECT_TRUE(call("screen_control", R"({"action": "hotkey", "keys": "ctrl+c"})").startsWith("❌ Error: "));
    EXPECT_TRUE(call("screen_control", R"({"action": "click", "x": "a"})").startsWith("❌ Error: "));
    flags().INPUT_OK = false;
    EXPECT_TRUE(call("screen_control", R"({"action": "click"})").contains(" not installed: "));
}

TEST_F(TrevixDispatch, AssignmentContentTooShort) {
    const QString too_short = "❌ Content too short. Write full detailed content first (8+ sections, 200+ words each).";
    EXPECT_EQ(call("create_assignment_pdf"), too_short);
    EXPECT_EQ(run_feature("create_assignment_pdf", Json{{"content", std::string(199, 'a')}}), too_short);
    const QString ok = run_feature("create_assignment_pdf", Json{{"content", std::string(200, 'a')}, {"output_filename", "sub/x"}});
    EXPECT_TRUE(ok.startsWith("✅ Assignment PDF ready!\n📁 Path: " + QDir(ASSIGN_DIR()).filePath("x") + "\n📊 Size: ")) << ok.toStdString();
    EXPECT_TRUE(ok.endsWith(" KB\nHeading: 14pt Times-Bold ✓\nBody: 12pt Times-Roman justified ✓"));
}

TEST_F(TrevixDispatch, AnalyzeErrorText) {
    EXPECT_EQ(call("analyze_error", R"({"error_text": "boom"})"),
              "🔍 Error: Unknown\n  Line: ?\n  Message: boom\n  💡 Fix: Error: boom");
    EXPECT_EQ(call("analyze_error", R"({"error_text": "File \"a.py\", line 3\nNameError: name 'zz' is not defined"})"),
              "🔍 Error: NameError\n  Line: 3\n  Message: NameError: name 'zz' is not defined\n  💡 Fix: 'zz' define nahi — pehle declare karo");
}

TEST_F(TrevixDispatch, AsyncAnswersOnTheCallersThreadAndFailuresStayFailures) {
    QObject ctx;
    QString got, failure;
    dispatch_advanced_feature("get_memory_summary", Json::object(), &ctx, [&](const QString& r) { got = r; },
                              [&](const QString& e) { failure = e; });
    dispatch_advanced_feature("save_memory", Json::parse(R"({"content": 5})"), &ctx, [&](const QString& r) { got = r; },
                              [&](const QString& e) { failure = e; });
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !got.isEmpty() && !failure.isEmpty(); }));
    EXPECT_TRUE(got.startsWith("🧠 Memory:"));
    EXPECT_TRUE(failure.contains("content must be str")) << failure.toStdString();
}

}  // namespace
}  // namespace trevix::test

namespace trevix::test {
namespace {

TEST_F(TrevixDispatch, ScreenCaptureFallsBackInOrder) {
    std::vector<QString> tried;
    ScreenCapture::set_methods({
        {"none", [] { return true; }, [&](const QString&) { tried.push_back("none"); }},
        {"off", [] { return false; }, [&](const QString&) { tried.push_back("off"); }},
        {"throws", [] { return true; }, [&](const QString&) { tried.push_back("throws"); throw std::runtime_error("bang"); }},
        {"writes", [] { return true; }, [&](const QString& p) { tried.push_back("writes"); write(p, "png"); }},
    });
    zuvo::test::LogCapture log;
    const auto path = ScreenCapture::capture();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->startsWith(CAM_DIR() + "/screen_"));
    EXPECT_EQ(tried, (std::vector<QString>{"none", "throws", "writes"}));
    EXPECT_TRUE(log.contains("[Vision] throws error: bang"));
    EXPECT_TRUE(log.contains("[Vision] Screenshot success (writes)"));
    ScreenCapture::set_methods({{"off", [] { return false; }, [](const QString&) {}}});
    EXPECT_TRUE(run_feature("analyze_screen", Json::object()).startsWith("❌ Screenshot failed. Install: "));
    ScreenCapture::set_methods({});
}

}  // namespace
}  // namespace trevix::test
