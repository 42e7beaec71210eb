// The debugging tools: offline rules, the model prompt, fixes with backups, script runs.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <atomic>
#include <memory>
#include <gtest/gtest.h>

#include "dernwick/tasks.h"
#include "oraclet/oraclet.h"
#include "screen_fixture.h"
#include "zuvo/json.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_program_runner.h"

namespace {

using namespace dernwick;
using dernwick_test::solid;
using zuvo::platform::program_failed;
using zuvo::platform::program_ok;

class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

class Debugging : public dernwick_test::ScreenTest {
protected:
    QString write(const QString& rel, const QByteArray& bytes) {
        home().write(rel, bytes);
        return home().path() + "/" + rel;
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(Debugging, OfflineRulesInOrder) {
    struct Case { QString error; QString want; };
    const Case cases[] = {
        {"ModuleNotFoundError: No module named 'Foo'", "**Root Cause:** `foo` install nahi\n**Fix:**\n```\npip install foo\n```"},
        {"modulenotfounderror", "**Root Cause:** `package` install nahi\n**Fix:**\n```\npip install package\n```"},
        {"SyntaxError after NameError",
         "**Root Cause:** Syntax error — bracket/colon/indent missing\n**Fix:** Error line check karo"},
        {"NameError: name 'Total' is not defined", "**Root Cause:** `total` defined nahi\n**Fix:**\n```python\ntotal = None\n```"},
        {"NameError", "**Root Cause:** `variable` defined nahi\n**Fix:**\n```python\nvariable = None\n```"},
        {"TypeError: x", "**Root Cause:** Wrong data type\n**Fix:** `int(val)` ya `str(val)` use karo"},
        {"PermissionError", "**Root Cause:** Permission denied\n**Fix:** Admin mode mein CMD chalao"},
        {"IndentationError: unexpected indent", "**Root Cause:** Indentation galat\n**Fix:** Sirf spaces use karo (4 per level)"},
    };
    for (const Case& c : cases) EXPECT_EQ(_offline_error_fix(c.error), c.want) << c.error.toStdString();
    const QString odd = QStringLiteral("Weird Thing ") + QString(400, QLatin1Char('z'));
    EXPECT_EQ(_offline_error_fix(odd),
              QStringLiteral("**Error:**\n") + odd.left(300) + QStringLiteral("\n\n**Suggestion:** Full traceback KESMAR ko do"));
}

TEST_F(Debugging, ErrorWithoutTextOrCapture) {
    const QString none = QStringLiteral("❌ Error text nahi mila — error_text do ya screen pe error dikhao");
    EXPECT_EQ(debug_error(QString(), QString(), false), none);
    EXPECT_EQ(screen_.captures, 0);
    EXPECT_EQ(debug_error(), none) << "a screen without OCR text";
    EXPECT_GT(screen_.captures, 0);
    EXPECT_TRUE(QDir(DEBUG_DIR()).entryList(QDir::Files).isEmpty()) << "no image saved";
    // A given text takes no screenshot.
    screen_.captures = 0;
    EXPECT_EQ(debug_error(QStringLiteral("No module named 'Foo'")),
              QStringLiteral("🐛 Debug Analysis:\n\n**Root Cause:** `foo` install nahi\n**Fix:**\n```\npip install foo\n```"));
    EXPECT_EQ(screen_.captures, 0);
}

TEST_F(Debugging, ScreenshotListsErrorLines) {
    const QString no_engine = debug_screenshot();
    const QString path = QDir(DEBUG_DIR()).filePath(QStringLiteral("debug_153000.png"));
    EXPECT_EQ(no_engine, QStringLiteral("📸 Screenshot: ") + path +
                             QStringLiteral("\n⚠️ OCR ke liye Tesseract install karo: 'ocr install karo' bolo KESMAR ko"));
    EXPECT_TRUE(QFile::exists(path));
    with_engine();
    QStringList lines;
    for (int i = 0; i < 12; ++i) lines << QStringLiteral("  Line %1 TypeError").arg(i);
    lines << QStringLiteral("0 errors") << QStringLiteral("fine");
    engine_.answer({lines.join('\n').toUtf8()});
    const QString text = lines.join('\n').trimmed();  // as the engine's pass gives it
    QStringList listed;
    for (int i = 0; i < 10; ++i) listed << QString::fromUtf8(i ? "  •   line %1 typeerror" : "  • line %1 typeerror").arg(i);
    EXPECT_EQ(debug_screenshot(), QStringLiteral("📸 ") + path + QStringLiteral("\n🔴 Errors found:\n") + listed.join('\n') +
                                      QStringLiteral("\n\nFull text:\n") + text.left(500));
    engine_.answer({"all good here"});
    const QString mine = home().path() + "/shot.png";
    EXPECT_EQ(debug_screenshot(mine), QStringLiteral("📸 ") + mine + QStringLiteral("\n📄 Screen text:\nall good here"));
    EXPECT_THROW(debug_screenshot(home().path() + "/missing/dir/x.png"), std::runtime_error);
}

class DebugModel : public Debugging {
protected:
    void SetUp() override {
        Debugging::SetUp();
        model = std::make_unique<zuvo::test::FakeHttpServer>();
        qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(model->base_url()));
        oraclet::_reset_bad();
        init_advanced(QStringLiteral("debug-key-K77"));
    }
    void TearDown() override {
        model.reset();
        qunsetenv("ZUVO_ENDPOINT_GEMINI_REST");
        oraclet::_reset_bad();
        Debugging::TearDown();
    }
    std::unique_ptr<zuvo::test::FakeHttpServer> model;
};

TEST_F(DebugModel, ExactPromptAndTheNextModelAfterA404) {
    const QString file = write(QStringLiteral("app.py"), "print(x)\r\n");
    auto n = std::make_shared<std::atomic<int>>(0);
    model->handle("/", [n](const zuvo::test::RecordedRequest&) {
        return ++*n == 1 ? zuvo::test::FakeReply{404, R"({"error":{"message":"no such model"}})"}
                        : zuvo::test::FakeReply{200, zuvo::json_dumps(zuvo::Json{{"candidates", zuvo::Json::array(
                            {{{"content", {{"parts", zuvo::Json::array({{{"text", "Fix it"}}})}}}}})}})};
    });
    EXPECT_EQ(debug_error(QStringLiteral("NameError: x"), file), QStringLiteral("🐛 Debug Analysis:\n\nFix it"));
    const auto reqs = model->requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_NE(reqs[0].path, reqs[1].path) << "the next model of the chain";
    zuvo::Json body;
    ASSERT_TRUE(zuvo::json_parse(reqs[1].body, body));
    const std::string prompt = body["contents"][0]["parts"][0]["text"];
    EXPECT_EQ(QString::fromStdString(prompt),
              QStringLiteral("You are an expert programmer debugging assistant.\n\nERROR:\nNameError: x\n\nCODE FILE (") + file +
                  QStringLiteral("):\n```\nprint(x)\n\n```\n\nProvide:\n1. Root Cause — kya galat hai\n2. Fix — exact solution\n"
                                 "3. Fixed Code — corrected version\n\nReply in Hinglish. Be concise."));
    EXPECT_EQ(body["contents"][0]["parts"].size(), 1u);

    // A screen capture goes in as the image and is saved after the analysis.
    with_engine();
    engine_.answer({"Traceback: boom"});
    const QString out = debug_error();
    EXPECT_EQ(out, QStringLiteral("🐛 Debug Analysis:\n\nFix it\n📸 Screenshot: ") +
                       QDir(DEBUG_DIR()).filePath(QStringLiteral("error_153000.png")));
    zuvo::Json with_image;
    ASSERT_TRUE(zuvo::json_parse(model->requests().back().body, with_image));
    EXPECT_EQ(with_image["contents"][0]["parts"][0]["inline_data"]["mime_type"], "image/png");
}

TEST_F(Debugging, FixesKeepEveryBackupAndLineBreakForms) {
    const QString file = write(QStringLiteral("f.py"), "a = 1\r\nb = 2\r\na = 1\r\n");
    const auto first = _apply_fix_to_file(file, QStringLiteral("a = 1\nb"), QStringLiteral("a = 10\nb"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, file + ".bak");
    EXPECT_EQ(read(file), "a = 10\nb = 2\na = 1\n") << "first occurrence only, line breaks of the platform";
    EXPECT_EQ(read(file + ".bak"), "a = 1\nb = 2\na = 1\n");
    EXPECT_EQ(_apply_fix_to_file(file, QString(), QStringLiteral("whole")).value_or(""), file + ".bak.2");
    EXPECT_EQ(read(file), "whole");
    EXPECT_EQ(read(file + ".bak"), "a = 1\nb = 2\na = 1\n") << "never overwritten";
    EXPECT_EQ(read(file + ".bak.2"), "a = 10\nb = 2\na = 1\n");
    EXPECT_EQ(_apply_fix_to_file(file, QStringLiteral("absent"), QStringLiteral("new")).value_or(""), file + ".bak.3");
    EXPECT_EQ(read(file), "new");
    EXPECT_FALSE(_apply_fix_to_file(home().path() + "/nope.py", QString(), QStringLiteral("x")).has_value());
    const QString bad = write(QStringLiteral("bad.py"), "\xff\xfe broken");
    EXPECT_FALSE(_apply_fix_to_file(bad, QString(), QStringLiteral("x")).has_value());
    EXPECT_EQ(read(bad), "\xff\xfe broken");
}

TEST_F(Debugging, ApplyFixFindsTheCodeFolderEntryAndOpensTheEditor) {
    EXPECT_EQ(debug_apply_fix(QString(), QStringLiteral("x")), QStringLiteral("❌ file_path dena zaroori hai"));
    EXPECT_EQ(debug_apply_fix(QStringLiteral("ghost.py"), QStringLiteral("x")), QStringLiteral("❌ File nahi mili: ghost.py"));
    write(QStringLiteral("Documents/KESMAR_Code/a_calc.py.bak"), "old backup");
    const QString target = write(QStringLiteral("Documents/KESMAR_Code/b_Calc.py"), "v1");
    engine_.install(QStringLiteral("code"));
    EXPECT_EQ(debug_apply_fix(QStringLiteral("some/where/calc.py"), QStringLiteral("v2")),
              QStringLiteral("✅ Fix applied: b_Calc.py\n   📁 ") + target + QStringLiteral("\n   💾 Backup: ") + target +
                  QStringLiteral(".bak\n   💻 VS Code mein khula"));
    EXPECT_EQ(read(target), "v2");
    EXPECT_EQ(read(target.left(target.size() - 9) + "a_calc.py.bak"), "old backup") << "backups are never fixed";
    const auto last = engine_.calls().back();
    EXPECT_TRUE(last.detached);
    EXPECT_EQ(last.program, QStringLiteral("code"));
    EXPECT_EQ(last.args, QStringList({"--goto", target + ":1"}));

    // Without the editor: the default application, asked through the desktop services.
    zuvo::platform::FakeProgramRunner bare;
    zuvo::platform::set_program_runner(&bare);
    UrlRecorder rec;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &rec, "open");
    EXPECT_TRUE(debug_apply_fix(target, QStringLiteral("v3")).endsWith(QStringLiteral("\n   📝 Default editor mein khula")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(rec.urls.size(), 1);
    EXPECT_EQ(rec.urls.front().toLocalFile(), target);
    EXPECT_EQ(debug_apply_fix(target, QStringLiteral("v4"), QString(), false).count('\n'), 2) << "three lines";
    EXPECT_EQ(rec.urls.size(), 1);
}

TEST_F(Debugging, RunRefusalsAndTexts) {
    EXPECT_EQ(debug_run_and_check(home().path() + "/none.py"), QStringLiteral("❌ File nahi mili: ") + home().path() + "/none.py");
    EXPECT_EQ(debug_run_and_check(write("n.txt", "")), QStringLiteral("❌ .txt directly run nahi kar sakta"));
    EXPECT_EQ(debug_run_and_check(write("Makefile", "")), QStringLiteral("❌  directly run nahi kar sakta"));
    EXPECT_EQ(debug_run_and_check(write("a&b.bat", "")),
              QStringLiteral("❌ Run error: the path holds characters the command interpreter would read as commands"));
    EXPECT_TRUE(engine_.calls().empty()) << "refused before running";

    const QString py = write(QStringLiteral("proj/Run.PY"), "");
    engine_.script(QStringLiteral("python"), {}, program_ok("  hello  \n"));
    EXPECT_EQ(debug_run_and_check(py), QStringLiteral("✅ Run successful!\n\nOutput:\nhello"));
    const auto call = engine_.calls().back();
    EXPECT_EQ(call.program, QStringLiteral("python"));
    EXPECT_EQ(call.args, QStringList({py}));
    EXPECT_EQ(call.working_dir, home().path() + "/proj");
    EXPECT_EQ(call.timeout_ms, 30000);

    engine_.script(QStringLiteral("python"), {}, program_failed(1));
    EXPECT_EQ(debug_run_and_check(py), QStringLiteral("🔴 Error:\n\n\n❌ Error text nahi mila — error_text do ya screen pe error dikhao"));
    engine_.script(QStringLiteral("python"), {}, zuvo::platform::ProgramOutcome{true, true, -1, {}, {}});
    EXPECT_EQ(debug_run_and_check(py), QStringLiteral("⏱️ 30s mein complete nahi hua — infinite loop check karo"));
    zuvo::platform::FakeProgramRunner bare;
    zuvo::platform::set_program_runner(&bare);
    EXPECT_EQ(debug_run_and_check(py), QStringLiteral("❌ Run error: python could not be started"));
}

TEST_F(Debugging, RealPythonAndNodeRuns) {
    zuvo::platform::set_program_runner(nullptr);
    if (!QStandardPaths::findExecutable("python").isEmpty()) {
        const QString ok = write(QStringLiteral("py/ok.py"), "import os\nprint(os.path.basename(os.getcwd()))\n");
        EXPECT_EQ(debug_run_and_check(ok), QStringLiteral("✅ Run successful!\n\nOutput:\npy"));
        const QString bad = write(QStringLiteral("py/bad.py"), "import no_such_mod_zz\n");
        const QString out = debug_run_and_check(bad);
        EXPECT_TRUE(out.startsWith(QStringLiteral("🔴 Error:\nTraceback"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("pip install no_such_mod_zz"))) << out.toStdString();
    }
    if (!QStandardPaths::findExecutable("node").isEmpty()) {
        const QString js = write(QStringLiteral("js/a.js"), "console.log(6*7)\n");
        EXPECT_EQ(debug_run_and_check(js), QStringLiteral("✅ Run successful!\n\nOutput:\n42"));
    }
}

TEST_F(Debugging, ARunPastThirtySecondsIsEnded) {
    if (QStandardPaths::findExecutable("python").isEmpty()) GTEST_SKIP() << "no python";
    zuvo::platform::set_program_runner(nullptr);
    const QString loop = write(QStringLiteral("loop.py"), "while True: pass\n");
    EXPECT_EQ(debug_run_and_check(loop), QStringLiteral("⏱️ 30s mein complete nahi hua — infinite loop check karo"));
}

}  // namespace

#include "debugging_test.moc"
