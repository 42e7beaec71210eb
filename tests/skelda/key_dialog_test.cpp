#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>

#include "helpers.h"
#include "oraclet/oraclet.h"
#include "skelda/api_key_dialog.h"
#include "skelda/theme.h"
#include "zuvo/json.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using namespace skelda;
using zuvo::test::FakeHttpServer;
using zuvo::test::FakeReply;

namespace {

const QString KEY = "AIzaSyFakeKeyForTests-abcdefgh";  // 30 characters

class KeyDialog : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        oraclet::_reset_bad();
        server = std::make_unique<FakeHttpServer>();
        qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(server->base_url()));
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        qunsetenv("ZUVO_ENDPOINT_GEMINI_REST");
        qunsetenv("ZUVO_ENDPOINT_GEMINI_KEY_PAGE");
        server.reset();
        HomeTest::TearDown();
    }
    // Runs one test of `key` and waits for its outcome.
    std::pair<bool, QString> run_test(ApiKeySetupDialog& d, const QString& key = KEY) {
        d.edit->setText(key);
        QSignalSpy spy(&d, &ApiKeySetupDialog::_tested);
        d.test_b->click();
        EXPECT_TRUE(d._busy);
        EXPECT_EQ(d.test_b->text(), "  Testing…");
        EXPECT_FALSE(d.test_b->isEnabled());
        EXPECT_EQ(d.result->text(), "Gemini se check ho raha hai…");
        EXPECT_TRUE(zuvo::test::wait_until([&] { return spy.count() > 0; }, 10000));
        if (spy.isEmpty()) return {false, "no outcome"};
        return {spy[0][0].toBool(), spy[0][1].toString()};
    }
    std::unique_ptr<FakeHttpServer> server;
};

std::string error_body(int code, const std::string& message, const std::string& status) {
    return zuvo::json_dumps(zuvo::Json{{"error", {{"code", code}, {"message", message}, {"status", status}}}});
}

}  // namespace

TEST_F(KeyDialog, StartsEmptyWithAmberLineAndDisabledButtons) {
    for (const QString& current : {QString(), QString("   ")}) {
        ApiKeySetupDialog d(nullptr, current);
        EXPECT_EQ(d.windowTitle(), "ZUVO — Gemini API Key");
        EXPECT_EQ(d.width(), 580);
        EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_TRUE(d.cur->text().endsWith("Abhi koi key set nahi hai."));
        EXPECT_TRUE(d.cur->text().contains("#F5C542"));
        EXPECT_FALSE(d.save_b->isEnabled());
        EXPECT_FALSE(d.test_b->isEnabled());
        EXPECT_EQ(d.edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.test_b->text(), "  Test key");
        EXPECT_TRUE(d.save_b->isDefault());
        EXPECT_EQ(d.link_b->text(), "  Free key lo — aistudio.google.com");
    }
    qputenv("ZUVO_ENDPOINT_GEMINI_KEY_PAGE", "https://keys.example.test/app");
    ApiKeySetupDialog d;
    EXPECT_EQ(d.link_b->text(), "  Free key lo — keys.example.test");
}

TEST_F(KeyDialog, MasksTheSavedKey) {
    EXPECT_EQ(ApiKeySetupDialog::_mask("12345678"), QString(8, QChar(0x2022)));
    const QString k39 = "ABCD" + QString(31, 'x') + "WXYZ";
    EXPECT_EQ(ApiKeySetupDialog::_mask(k39), "ABCD" + QString(10, QChar(0x2022)) + "WXYZ");
    EXPECT_EQ(ApiKeySetupDialog::_mask(""), "");
    ApiKeySetupDialog d(nullptr, "  " + k39 + " ");
    EXPECT_EQ(d._current, k39);
    EXPECT_EQ(d.cur->text(), "<span style=\"color:#2BD66B\">●</span>&nbsp; Saved key: <b>ABCD" + QString(10, QChar(0x2022)) +
                                 "WXYZ</b> <span style=\"color:#9C99A4\">(naya paste karoge to badal jayegi)</span>");
    d.edit->setText("something else entirely here!");
    EXPECT_TRUE(d.cur->text().contains("ABCD"));  // the line never changes while open
    ApiKeySetupDialog html(nullptr, "<b>x</b>-----------<i>");
    EXPECT_FALSE(html.cur->text().contains("<i>"));
}

// The key in use is named with where it comes from, whatever that is; a source without a key
// still reads as no key.
TEST_F(KeyDialog, NamesWhereTheKeyInUseComesFrom) {
    const QString key = "AIza" + QString(31, 'k') + "9876";
    const QString masked = "AIza" + QString(10, QChar(0x2022)) + "9876";
    for (const QString& from : {QString("GEMINI_API_KEY environment variable se"), QString("credential store se"),
                                QString("/opt/zuvo/<bin>/.env se")}) {
        ApiKeySetupDialog d(nullptr, key, from);
        EXPECT_EQ(d.cur->text(), "<span style=\"color:#2BD66B\">●</span>&nbsp; Key: <b>" + masked + "</b> — " +
                                     from.toHtmlEscaped() +
                                     " <span style=\"color:#9C99A4\">(naya paste karoge to badal jayegi)</span>")
            << from.toStdString();
        EXPECT_FALSE(d.cur->text().contains("koi key"));
        EXPECT_TRUE(d.cur->wordWrap());
    }
    ApiKeySetupDialog none(nullptr, "", "credential store se");
    EXPECT_TRUE(none.cur->text().endsWith("Abhi koi key set nahi hai."));
}

TEST_F(KeyDialog, CleansKeyAndEnablesFromTwentyCharacters) {
    ApiKeySetupDialog d;
    d.edit->setText("  \" AIza Sy 'abc\tdef' \"  ");
    EXPECT_EQ(d.get_api_key(), "AIzaSy'abc\tdef'");
    d.edit->setText("  \"'AIza Sy abc def'\"  ");
    EXPECT_EQ(d.get_api_key(), "AIzaSyabcdef");
    d.edit->setText("'" + QString(19, 'a') + "'");
    EXPECT_FALSE(d.save_b->isEnabled());
    d.edit->setText(QString(10, 'a') + "     " + QString(9, 'a'));
    EXPECT_FALSE(d.save_b->isEnabled());  // blanks inside do not count
    d.edit->setText(QString(20, 'a'));
    EXPECT_TRUE(d.save_b->isEnabled());
    EXPECT_TRUE(d.test_b->isEnabled());
}

TEST_F(KeyDialog, PasteShowAndHide) {
    ApiKeySetupDialog d;
    d.edit->setText("old");
    QApplication::clipboard()->setText("  " + KEY + "\n");
    d.paste_b->click();
    EXPECT_EQ(d.edit->text(), KEY);
    EXPECT_TRUE(d.save_b->isEnabled());
    QApplication::clipboard()->setText("");
    d.paste_b->click();
    EXPECT_EQ(d.edit->text(), "");
    EXPECT_FALSE(d.save_b->isEnabled());
    d.show_b->click();
    EXPECT_EQ(d.edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(d.show_b->text(), "Hide");
    d.show_b->click();
    EXPECT_EQ(d.edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.show_b->text(), "Show");
}

TEST_F(KeyDialog, EnterAcceptsOnlyWhileSaveIsEnabled) {
    ApiKeySetupDialog d;
    d.show();
    d.edit->setFocus();
    d.edit->setText("short");
    QTest::keyClick(d.edit, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    d.edit->setText("\"" + QString(20, 'k') + "\"");
    QTest::keyClick(d.edit, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.QDialog::result(), QDialog::Accepted);
    EXPECT_EQ(d.get_api_key(), QString(20, 'k'));
    EXPECT_TRUE(server->requests().empty());  // saving needs no test

    ApiKeySetupDialog c;
    c.show();
    c.cancel_b->click();
    EXPECT_EQ(c.QDialog::result(), QDialog::Rejected);
}

TEST_F(KeyDialog, ValidKeyNamesTheModel) {
    server->queue("/v1beta/models/", FakeReply{200, R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})"});
    ApiKeySetupDialog d;
    const auto [ok, msg] = run_test(d);
    EXPECT_TRUE(ok);
    EXPECT_EQ(msg, "✓ Key sahi hai  (" + QString::fromStdString(oraclet::CHAIN.front()) + ")");
    EXPECT_EQ(d.result->text(), msg);
    EXPECT_EQ(d.result->styleSheet(), "color:#2BD66B;" + F(500, 12));
    EXPECT_FALSE(d._busy);
    EXPECT_EQ(d.test_b->text(), "  Test key");
    EXPECT_TRUE(d.test_b->isEnabled());
    const auto reqs = server->requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].body, R"({"contents": [{"parts": [{"text": "Reply with: ok"}]}]})");
    EXPECT_NE(reqs[0].target.find("key=" + KEY.toStdString()), std::string::npos);
}

TEST_F(KeyDialog, OutcomesOfFailedTests) {
    struct Case {
        int status;
        std::string body;
        bool ok;
        QString starts;
    };
    const Case cases[] = {
        {400, error_body(400, "API key not valid. Please pass a valid API key.", "INVALID_ARGUMENT"), false,
         "✗ Key galat hai — dobara copy karke paste karo."},
        {403, error_body(403, "Permission denied", "PERMISSION_DENIED"), false,
         "✗ Key galat hai — dobara copy karke paste karo."},
        // A rejected key whose text mentions quota is still rejected.
        {400, error_body(400, "API key not valid; quota project unknown", "INVALID_ARGUMENT"), false,
         "✗ Key galat hai — dobara copy karke paste karo."},
        {429, error_body(429, "You exceeded your current quota", "RESOURCE_EXHAUSTED"), true,
         "✓ Key sahi hai, par abhi free quota khatam hai (kuch ghante baad reset hoga)."},
        {401, error_body(401, "<b>odd</b>", "UNAUTHENTICATED"), false, "✗ Check nahi ho paya: HTTP 401 ("},
    };
    for (const Case& c : cases) {
        oraclet::_reset_bad();
        server->clear();
        server->queue("/v1beta/models/", FakeReply{c.status, c.body});
        ApiKeySetupDialog d;
        const auto [ok, msg] = run_test(d);
        EXPECT_EQ(ok, c.ok) << c.status;
        EXPECT_TRUE(msg.startsWith(c.starts)) << msg.toStdString();
        EXPECT_EQ(d.result->text(), msg);
        EXPECT_EQ(d.result->textFormat(), Qt::PlainText);
        EXPECT_EQ(d.result->styleSheet(), "color:" + (c.ok ? T.green : QString("#FF8A98")) + ";" + F(500, 12));
        EXPECT_FALSE(msg.contains(KEY));
    }
}

TEST_F(KeyDialog, JudgesClientTexts) {
    EXPECT_TRUE(ApiKeySetupDialog::_judge_error("HTTP 429 (m): busy").first);
    EXPECT_TRUE(ApiKeySetupDialog::_judge_error("HTTP 500 (m): QUOTA gone").first);
    EXPECT_FALSE(ApiKeySetupDialog::_judge_error("HTTP 400 (m): quota").first);
    EXPECT_FALSE(ApiKeySetupDialog::_judge_error("HTTP 403 (m): 429").first);
    const QString long_text(300, 'z');
    EXPECT_EQ(ApiKeySetupDialog::_judge_error(long_text).second, "✗ Check nahi ho paya: " + QString(140, 'z'));
}

TEST_F(KeyDialog, NetworkFailureIsReported) {
    std::string dead;
    {
        FakeHttpServer gone;
        dead = gone.base_url();
    }
    qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(dead));
    ApiKeySetupDialog d;
    const auto [ok, msg] = run_test(d);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(msg.startsWith("✗ Check nahi ho paya: ")) << msg.toStdString();
    EXPECT_FALSE(msg.contains(KEY));
}

TEST_F(KeyDialog, TypingDuringTestDisablesUntilOutcome) {
    server->queue("/v1beta/models/",
                  FakeReply{200, R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})", "application/json", 300});
    ApiKeySetupDialog d;
    d.edit->setText(KEY);
    QSignalSpy spy(&d, &ApiKeySetupDialog::_tested);
    d.test_b->click();
    d.test_b->click();  // no second test while one runs
    EXPECT_TRUE(d.save_b->isEnabled());
    d.edit->setText(KEY + "x");
    EXPECT_FALSE(d.save_b->isEnabled());
    EXPECT_FALSE(d.test_b->isEnabled());
    EXPECT_EQ(d.result->text(), "");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return spy.count() > 0; }, 10000));
    EXPECT_TRUE(d.save_b->isEnabled());
    EXPECT_TRUE(d.test_b->isEnabled());
    EXPECT_TRUE(d.result->text().startsWith("✓ Key sahi hai"));
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(KeyDialog, DestroyedMidTestCrashesNothing) {
    server->queue("/v1beta/models/",
                  FakeReply{200, R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})", "application/json", 200});
    QPointer<ApiKeySetupDialog> d = new ApiKeySetupDialog;
    d->edit->setText(KEY);
    d->test_b->click();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !server->requests().empty(); }));
    delete d.data();
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(d.isNull());

    // A dialog that was closed but still exists takes its late outcome harmlessly.
    ApiKeySetupDialog closed;
    closed.edit->setText(KEY);
    QSignalSpy spy(&closed, &ApiKeySetupDialog::_tested);
    closed.test_b->click();
    closed.reject();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return spy.count() > 0; }, 10000));
    EXPECT_EQ(closed.QDialog::result(), QDialog::Rejected);
    EXPECT_FALSE(closed._busy);
}
