// The sign-in card, its fields and the particle background, offscreen.
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "zuvo/text.h"

#include "fixture.h"

namespace gatrell_test {
namespace {

using gatrell::LoginCard;

class Card : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        card = std::make_unique<LoginCard>(worker.get());
        card->show();
    }
    void TearDown() override {
        card.reset();
        CloudTest::TearDown();
    }
    void fill(QLineEdit* f, const QString& text) {
        f->clear();
        QTest::keyClicks(f, text);
    }
    std::unique_ptr<LoginCard> card;
};

TEST_F(Card, InputChecksBeforeAnyRequest) {
    struct Case {
        const char* what;
        bool reg;
        QString name, email, pass, conf;
        QString error;         // shown error, or empty when a request goes out
        std::string sent_name; // registration: the name sent in the account update
    };
    const std::vector<Case> cases = {
        {"blank e-mail", false, "", "   ", "pw", "", "❌ Email and password are required", ""},
        {"no password", false, "", "a@example.test", "", "", "❌ Email and password are required", ""},
        {"blank password is sent", false, "", "a@example.test", "   ", "", "", ""},
        {"short sign-in password is sent", false, "", "a@example.test", "abc", "", "", ""},
        {"mismatch before length", true, "", "neha@example.test", "abc", "abd", "❌ Passwords do not match", ""},
        {"too short", true, "", "neha@example.test", "abc", "abc", "❌ Password must be at least 6 characters", ""},
        {"six is enough; name from the address", true, "", " neha@example.test ", "abcdef", "abcdef", "", "neha"},
        {"typed name trimmed", true, "  Neha S  ", "neha2@example.test", "abcdef", "abcdef", "", "Neha S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake->clear_calls();
        card = std::make_unique<LoginCard>(worker.get());
        card->show();
        if (c.reg) card->_toggle_mode();
        fill(card->_name_field, c.name);
        fill(card->_email_field, c.email);
        fill(card->_pass_field, c.pass);
        fill(card->_conf_field, c.conf);
        card->_btn->click();
        if (!c.error.isEmpty()) {
            EXPECT_EQ(card->_err_lbl->text(), c.error);
            EXPECT_FALSE(card->_loading);
            zuvo::test::wait_until([] { return false; }, 100);
            EXPECT_TRUE(fake->calls().empty());
            continue;
        }
        EXPECT_EQ(card->_err_lbl->text(), "");
        EXPECT_TRUE(card->_loading);
        ASSERT_TRUE(zuvo::test::wait_until([&] { return !card->_loading; }, 8000));
        const auto calls = fake->calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].route, c.reg ? Route::SignUp : Route::SignIn);
        EXPECT_EQ(calls[0].body["email"], zuvo::u8(c.email.trimmed()));
        EXPECT_EQ(calls[0].body["password"], zuvo::u8(c.pass)) << "the password is sent as typed";
        if (c.reg) {
            ASSERT_GE(calls.size(), 2u);
            EXPECT_EQ(calls[1].body["displayName"], c.sent_name);
        }
    }
    // An address without an at sign becomes the name whole.
    card = std::make_unique<LoginCard>(worker.get());
    fake->clear_calls();
    const std::string uid = fake->add_user("placeholder@example.test", "x");
    fake->reply(Route::SignUp, 200, zuvo::json_dumps(Json{{"localId", uid}, {"idToken", fake->token_for(uid)}}));
    card->_toggle_mode();
    fill(card->_email_field, "justaname");
    fill(card->_pass_field, "abcdef");
    fill(card->_conf_field, "abcdef");
    card->_on_submit();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !card->_loading; }, 8000));
    ASSERT_GE(fake->calls().size(), 2u);
    EXPECT_EQ(fake->calls()[1].body["displayName"], "justaname");
}

TEST_F(Card, TextsFollowTheMode) {
    auto texts = [&] {
        return QStringList{card->_title->text(), card->_btn->text(), card->_tog_lbl->text(), card->_tog_btn->text()};
    };
    EXPECT_EQ(texts(), QStringList({"WELCOME BACK", "LOGIN  →", "Don't have an account?", "Create one"}));
    EXPECT_FALSE(card->_name_field->isVisible());
    EXPECT_FALSE(card->_conf_field->isVisible());
    EXPECT_EQ(card->width(), 400);
    EXPECT_EQ(card->_email_field->placeholderText(), "✉  Email address");
    EXPECT_EQ(card->_pass_field->placeholderText(), "🔒  Password");
    EXPECT_EQ(card->_pass_field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(card->_conf_field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(card->_name_field->echoMode(), QLineEdit::Normal);

    card->_err_lbl->setText("❌ old error");
    card->_tog_btn->click();
    EXPECT_EQ(card->_mode, "register");
    EXPECT_EQ(texts(), QStringList({"JOIN zuvo", "CREATE ACCOUNT", "Already have an account?", "Sign in"}));
    EXPECT_TRUE(card->_name_field->isVisible());
    EXPECT_TRUE(card->_conf_field->isVisible());
    EXPECT_EQ(card->_err_lbl->text(), "") << "switching clears the error";

    fill(card->_name_field, "kept");
    card->_tog_btn->click();
    EXPECT_EQ(texts(), QStringList({"WELCOME BACK  ❤", "LOGIN", "Don't have an account?", "Create one"}));
    EXPECT_FALSE(card->_name_field->isVisible());
    EXPECT_EQ(card->_name_field->text(), "kept") << "fields keep their contents";

    // After a refusal the button reads "LOGIN".
    card = std::make_unique<LoginCard>(worker.get());
    fill(card->_email_field, "ghost@example.test");
    fill(card->_pass_field, "whatever");
    card->_on_submit();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !card->_loading; }, 8000));
    EXPECT_EQ(card->_err_lbl->text(), "❌ No account found with this email");
    EXPECT_EQ(card->_btn->text(), "LOGIN");
    EXPECT_TRUE(card->_btn->isEnabled());
}

TEST_F(Card, LoadingIgnoresASecondSubmitAndSurvivesAModeSwitch) {
    fake->add_user("asha@example.test", "s3cret-pw", std::string("Asha"));
    fake->delay(Route::SignIn, 700);
    QSignalSpy ok(card.get(), &LoginCard::sig_login_ok);
    fill(card->_email_field, "asha@example.test");
    fill(card->_pass_field, "s3cret-pw");
    const QString normal_style = card->_btn->styleSheet();
    QTest::keyClick(card->_pass_field, Qt::Key_Return);
    EXPECT_TRUE(card->_loading);
    EXPECT_FALSE(card->_btn->isEnabled());
    EXPECT_EQ(card->_btn->text(), "LOADING...");
    EXPECT_NE(card->_btn->styleSheet(), normal_style);
    EXPECT_TRUE(card->_btn->styleSheet().contains("rgba(232,64,106,0.3)"));

    card->_err_lbl->setText("kept");
    QTest::keyClick(card->_pass_field, Qt::Key_Return);
    card->_on_submit();
    EXPECT_EQ(card->_err_lbl->text(), "kept") << "a submit while loading changes nothing";

    card->_toggle_mode();
    EXPECT_EQ(card->_btn->text(), "CREATE ACCOUNT");
    EXPECT_FALSE(card->_btn->isEnabled());
    EXPECT_TRUE(card->_btn->styleSheet().contains("rgba(232,64,106,0.3)")) << "still the loading look";

    ASSERT_TRUE(zuvo::test::wait_until([&] { return ok.count() == 1; }, 8000));
    zuvo::test::wait_until([] { return false; }, 200);
    EXPECT_EQ(ok.count(), 1);
    EXPECT_EQ(ok[0][0].value<gatrell::UserMap>().displayName, "Asha");
    EXPECT_EQ(calls_of(Route::SignIn).size(), 1u);
    EXPECT_FALSE(card->_loading);
    EXPECT_TRUE(card->_btn->isEnabled());
    EXPECT_EQ(card->_btn->text(), "CREATE ACCOUNT");
    EXPECT_EQ(card->_btn->styleSheet(), normal_style);
}

TEST_F(Card, EnterSubmitsOnlyFromThePasswordFields) {
    QTest::keyClick(card->_email_field, Qt::Key_Return);
    EXPECT_EQ(card->_err_lbl->text(), "") << "Enter in the e-mail field does nothing";
    QTest::keyClick(card->_pass_field, Qt::Key_Return);
    EXPECT_EQ(card->_err_lbl->text(), "❌ Email and password are required");

    card->_toggle_mode();
    QTest::keyClick(card->_name_field, Qt::Key_Return);
    EXPECT_EQ(card->_err_lbl->text(), "");
    fill(card->_email_field, "b@example.test");
    fill(card->_pass_field, "abcdef");
    fill(card->_conf_field, "abcdeX");
    QTest::keyClick(card->_conf_field, Qt::Key_Return);
    EXPECT_EQ(card->_err_lbl->text(), "❌ Passwords do not match");
}

TEST(GatrellWidgets, GlowInputLooks) {
    gatrell::GlowInput plain;
    EXPECT_EQ(plain.placeholderText(), "");
    EXPECT_EQ(plain.echoMode(), QLineEdit::Normal);
    const QString unfocused = plain.styleSheet();
    EXPECT_TRUE(unfocused.contains("border:1.5px solid rgba(0,212,255,0.2)"));
    EXPECT_TRUE(unfocused.contains("background:rgba(8,13,24,0.8)"));
    EXPECT_TRUE(unfocused.contains("QLineEdit:focus{border:1.5px solid #e8406a;background:rgba(13,21,37,0.9);}"));
    EXPECT_TRUE(unfocused.contains("color:#e8eaf6"));

    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(&plain, &in);
    EXPECT_TRUE(plain.styleSheet().startsWith("QLineEdit{background:rgba(8,13,24,0.8);border:1.5px solid #e8406a;"));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&plain, &out);
    EXPECT_EQ(plain.styleSheet(), unfocused);

    gatrell::GlowInput secret("pin", true);
    EXPECT_EQ(secret.placeholderText(), "pin");
    EXPECT_EQ(secret.echoMode(), QLineEdit::Password);
}

TEST(GatrellWidgets, ParticlesWrapAndAnimateOnlyWhenSeen) {
    gatrell::ParticleCanvas canvas;
    ASSERT_EQ(canvas._pts.size(), 55u);
    for (const auto& p : canvas._pts) {
        EXPECT_TRUE(p.x >= 0 && p.x < 1 && p.y >= 0 && p.y < 1);
        EXPECT_TRUE(p.vx >= -0.0003 && p.vx <= 0.0003 && p.vy >= -0.0002 && p.vy <= 0.0002);
        EXPECT_TRUE(p.r >= 1 && p.r <= 2.5 && p.a >= 0.1 && p.a <= 0.5);
    }
    EXPECT_TRUE(canvas.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(canvas.timer()->interval(), 33);
    EXPECT_FALSE(canvas.timer()->isActive()) << "nothing animates while hidden";

    canvas._pts[0] = {0.0001, 0.0001, -0.0003, -0.0002, 1, 0.5};
    canvas._pts[1] = {0.9999, 0.5, 0.0003, 0, 1, 0.5};
    canvas._tick();
    EXPECT_NEAR(canvas._pts[0].x, 0.9998, 1e-12);
    EXPECT_NEAR(canvas._pts[0].y, 0.9999, 1e-12);
    EXPECT_NEAR(canvas._pts[1].x, 0.0002, 1e-12);
    EXPECT_DOUBLE_EQ(canvas._t, 0.01);

    canvas.resize(200, 120);
    canvas.show();
    EXPECT_TRUE(canvas.timer()->isActive());
    canvas.hide();
    EXPECT_FALSE(canvas.timer()->isActive());
}

TEST(GatrellWidgets, ParticleFramePaintsBackgroundGridAndDots) {
    gatrell::ParticleCanvas canvas;
    canvas.resize(300, 200);
    for (auto& p : canvas._pts) p = {0.9, 0.05, 0, 0, 2.5, 0.5};  // all dots on one spot, far from the glows
    canvas._pts[0] = {0.5, 0.5, 0, 0, 2.5, 0.5};                   // a rose dot at (150, 100)
    canvas._pts[1] = {0.7, 0.8, 0, 0, 2.5, 0.5};                   // a cyan dot at (210, 160)
    QImage img(300, 200, QImage::Format_ARGB32);
    canvas.render(&img);
    const QColor bg = img.pixelColor(120, 180);
    EXPECT_TRUE(bg.red() < 40 && bg.green() < 40 && bg.blue() < 50) << "the dark fill under faint glows";
    const QColor rose = img.pixelColor(150, 100), cyan = img.pixelColor(210, 160);
    EXPECT_GT(rose.red(), rose.blue()) << "index 0 is rose";
    EXPECT_GT(cyan.blue(), cyan.red()) << "index 1 is cyan";
}

// The length rule counts characters: five (one of them outside the 16-bit range) are too few,
// and nothing goes out; six such are enough.
TEST_F(Card, RegistrationRefusesPasswordsUnderSixCharacters) {
    const struct {
        QString pass;
        bool sent;
    } cases[] = {
        {"abcde", false},
        {QString::fromUtf8("abcd\xF0\x9F\x98\x80"), false},
        {QString::fromUtf8("abcde\xF0\x9F\x98\x80"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass.toStdString());
        fake->clear_calls();
        card = std::make_unique<LoginCard>(worker.get());
        card->show();
        card->_toggle_mode();
        fill(card->_email_field, "asha@example.test");
        card->_pass_field->setText(c.pass);
        card->_conf_field->setText(c.pass);
        card->_btn->click();
        if (!c.sent) {
            EXPECT_EQ(card->_err_lbl->text(), "❌ Password must be at least 6 characters");
            EXPECT_FALSE(card->_loading);
            zuvo::test::wait_until([] { return false; }, 100);
            EXPECT_TRUE(fake->calls().empty()) << "no request for a refused password";
            continue;
        }
        EXPECT_EQ(card->_err_lbl->text(), "");
        ASSERT_TRUE(zuvo::test::wait_until([&] { return !card->_loading; }, 8000));
        ASSERT_FALSE(fake->calls().empty());
        EXPECT_EQ(fake->calls()[0].route, Route::SignUp);
    }
}

}  // namespace
}  // namespace gatrell_test
