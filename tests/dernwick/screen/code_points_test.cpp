// The screen and debugging tools count characters as code points: an emoji outside the BMP is
// one character, and no cut ends inside one.
#include <QDir>
#include <functional>
#include <gtest/gtest.h>

#include "dernwick/tasks.h"
#include "oraclet/oraclet.h"
#include "screen_fixture.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/log_capture.h"

namespace {

using namespace dernwick;
using zuvo::platform::program_failed;
using zuvo::platform::program_ok;

const QString E = QString::fromUtf8("😀");

QString times(const QString& s, int n) { return s.repeated(n); }

class CodePoints : public dernwick_test::ScreenTest {};

TEST_F(CodePoints, LimitsCountEmojiAsOneCharacter) {
    with_engine();
    const QString debug_png = QDir(DEBUG_DIR()).filePath(QStringLiteral("debug_153000.png"));
    const QString screen_png = QDir(DEBUG_DIR()).filePath(QStringLiteral("screen_debug.png"));
    const QString no_text = QStringLiteral("❌ Screen pe koi text nahi mila.\n   Screenshot saved: ") + screen_png +
                            QStringLiteral("\n   Check karo ki Tesseract sahi install hua: /usr/bin/tesseract");
    const QString odd = times("Q", 299) + E + times("Z", 10);
    const QString odd_fix = QStringLiteral("**Error:**\n") + times("Q", 299) + E +
                            QStringLiteral("\n\n**Suggestion:** Full traceback KESMAR ko do");
    const QString py = home().path() + "/run.py";
    home().write("run.py", "");

    struct Case {
        const char* what;
        std::function<QString()> got;
        QString want;
    };
    const Case cases[] = {
        {"offline rule: the first 300 characters", [&] { return _offline_error_fix(odd); }, odd_fix},
        {"debug_error without a model", [&] { return debug_error(odd, QString(), false); },
         QStringLiteral("🐛 Debug Analysis:\n\n") + odd_fix},
        {"debug_screenshot: the first 600 characters",
         [&] {
             engine_.answer({times(E, 700).toUtf8()});
             return debug_screenshot();
         },
         QStringLiteral("📸 ") + debug_png + QStringLiteral("\n📄 Screen text:\n") + times(E, 600)},
        {"debug_screenshot: the first 500 characters beside the error lines",
         [&] {
             engine_.answer({("error " + times(E, 600)).toUtf8()});
             return debug_screenshot();
         },
         QStringLiteral("📸 ") + debug_png + QStringLiteral("\n🔴 Errors found:\n  • error ") + times(E, 600) +
             QStringLiteral("\n\nFull text:\nerror ") + times(E, 494)},
        {"read_screen: two characters are no text",
         [&] {
             engine_.answer({(E + E).toUtf8()});
             return read_screen();
         },
         no_text},
        {"read_screen: a line of one character is dropped",
         [&] {
             engine_.answer({(E + "\nab" + E + "\n " + E + " ").toUtf8()});
             return read_screen();
         },
         QStringLiteral("🖥️ Screen (full):\nab") + E},
        {"read_active_window: two characters fall back to the whole screen",
         [&] {
             engine_.answer({(E + E).toUtf8()});
             return read_active_window();
         },
         no_text},
        {"OCR passes: the longest by characters",
         [&] {
             engine_.answer({(E + E).toUtf8(), "abc", "x"});
             return _ocr_with_tesseract(dernwick_test::solid(30, 10));
         },
         QStringLiteral("abc")},
        {"run and check: the first 500 characters of the output",
         [&] {
             engine_.script(QStringLiteral("python"), {}, program_ok(times(E, 600).toUtf8()));
             return debug_run_and_check(py);
         },
         QStringLiteral("✅ Run successful!\n\nOutput:\n") + times(E, 500)},
        {"run and check: the first 300 characters of the error",
         [&] {
             engine_.script(QStringLiteral("python"), {}, program_failed(1, times(E, 400).toUtf8()));
             return debug_run_and_check(py);
         },
         QStringLiteral("🔴 Error:\n") + times(E, 300) + QStringLiteral("\n\n🐛 Debug Analysis:\n\n**Error:**\n") +
             times(E, 300) + QStringLiteral("\n\n**Suggestion:** Full traceback KESMAR ko do")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got(), c.want) << c.what;

    zuvo::test::LogCapture log;
    engine_.answer({(E + E + E).toUtf8()});
    read_screen();
    EXPECT_TRUE(log.contains(QStringLiteral("[Screen] OCR result length: 3")));
}

TEST_F(CodePoints, ThePromptCutsErrorAndCodeByCharacters) {
    zuvo::test::FakeHttpServer model;
    qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(model.base_url()));
    oraclet::_reset_bad();
    init_advanced(QStringLiteral("debug-key-K77"));
    model.queue("/", {200, R"({"candidates": [{"content": {"parts": [{"text": "ok"}]}}]})"});
    home().write("app.py", times(E, 3100).toUtf8());
    const QString file = home().path() + "/app.py";
    EXPECT_EQ(debug_error(times(E, 2100), file), QStringLiteral("🐛 Debug Analysis:\n\nok"));
    qunsetenv("ZUVO_ENDPOINT_GEMINI_REST");
    oraclet::_reset_bad();
    ASSERT_FALSE(model.requests().empty());
    zuvo::Json body;
    ASSERT_TRUE(zuvo::json_parse(model.requests().back().body, body));
    const QString prompt = zuvo::qs(body["contents"][0]["parts"][0]["text"].get<std::string>());
    EXPECT_TRUE(prompt.contains(QStringLiteral("ERROR:\n") + times(E, 2000) + QStringLiteral("\n\nCODE FILE (") + file +
                                QStringLiteral("):\n```\n") + times(E, 3000) + QStringLiteral("\n```\n\nProvide:")));
}

}  // namespace
