// The sign-in window, the session holder, the launcher and the stand-alone start, offscreen.
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "fixture.h"

namespace gatrell_test {
namespace {

using gatrell::LoginWindow;
using gatrell::Session;
using gatrell::UserMap;

class Window : public CloudTest {
protected:
    void sign_in(LoginWindow& w, const QString& email, const QString& password) {
        QTest::keyClicks(w._card->_email_field, email);
        QTest::keyClicks(w._card->_pass_field, password);
        QTest::keyClick(w._card->_pass_field, Qt::Key_Return);
    }
};

TEST(GatrellWindow, CardPlacement) {
    for (const auto& [hint, y] : std::vector<std::pair<int, int>>{{0, 40}, {100, 40}, {101, 229}, {480, 40}, {500, 30},
                                                                  {501, 30}, {540, 30}, {700, 30}})
        EXPECT_EQ(LoginWindow::card_y(hint), y) << hint;
}

TEST_F(Window, BuildsTheFixedWindow) {
    LoginWindow w;
    EXPECT_FALSE(w.isVisible()) << "created hidden";
    EXPECT_EQ(w.windowTitle(), "zuvo — Login");
    EXPECT_EQ(w.minimumSize(), QSize(860, 560));
    EXPECT_EQ(w.maximumSize(), QSize(860, 560));
    EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w._canvas->geometry(), QRect(0, 0, 860, 560));
    EXPECT_EQ(w._card->x(), 230);
    EXPECT_EQ(w._card->y(), LoginWindow::card_y(w._card->sizeHint().height()));
    EXPECT_GT(w._card->sizeHint().height(), 100);
    EXPECT_EQ(w._card->_fb, w.get_firebase().get());

    QStringList labels;
    for (QLabel* l : w.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        labels << QString("%1@%2,%3,%4,%5").arg(l->text()).arg(l->x()).arg(l->y()).arg(l->width()).arg(l->height());
    EXPECT_EQ(labels, QStringList({"OMNI VOICE INSIGHT XPERT@0,12,860,18",
                                   "✨  Powered by Gemini 2.5  •  zuvo v4.0  •  Made with ❤️ for Boss@0,534,860,20"}));
}

TEST_F(Window, SessionRules) {
    EXPECT_FALSE(Session::is_logged_in());
    Session::save_message("user", "before any sign-in");

    auto fb = std::make_shared<gatrell::FirebaseWorker>();
    Session::set(UserMap{"uid-only", "e@example.test", "E", ""}, fb);
    EXPECT_TRUE(Session::is_logged_in()) << "the token is not looked at";
    Session::save_message("user", "no token, no write");

    Session::set(UserMap{"", "e@example.test", "E", "fk-idtok-abcdefgh"}, fb);
    EXPECT_FALSE(Session::is_logged_in());
    Session::save_message("user", "no user id, no write");
    Session::set(UserMap{"u1", "e@example.test", "E", "fk-idtok-abcdefgh"}, nullptr);
    Session::save_message("user", "no worker, no write");
    zuvo::test::wait_until([] { return false; }, 300);
    EXPECT_TRUE(fake->calls().empty());

    const std::string uid = fake->add_user("e@example.test", "pw-123456");
    const std::string token = fake->token_for(uid);
    UserMap partial;
    partial.uid = QString::fromStdString(uid);
    partial.email = "e@example.test";
    partial.idToken = QString::fromStdString(token);
    Session::set(partial, fb);
    EXPECT_EQ(Session::display_name(), "");
    EXPECT_EQ(Session::email(), "e@example.test");
    EXPECT_EQ(Session::id_token().toStdString(), token);
    EXPECT_EQ(Session::firebase(), fb);
    Session::save_message("model", "Haan Sir, ho gaya.");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return fake->document_paths().size() == 1; }, 8000));
    EXPECT_EQ((*fake->document(fake->document_paths()[0]))["text"]["stringValue"], "Haan Sir, ho gaya.");
}

TEST_F(Window, TypingSignsInThenTheWindowHides) {
    const std::string uid = fake->add_user("asha@example.test", "s3cret-pw", std::string("Asha"));
    LoginWindow w;
    w.show();
    int calls = 0;
    bool visible_in_handler = false;
    QObject::connect(&w, &LoginWindow::sig_logged_in, &w, [&](const UserMap& user) {
        ++calls;
        visible_in_handler = w.isVisible();
        EXPECT_EQ(user.uid.toStdString(), uid);
        EXPECT_EQ(user.displayName, "Asha");
        Session::set(user, w.get_firebase());
        w.hide();  // harmless: the window hides itself too
    });
    sign_in(w, "  asha@example.test ", "s3cret-pw");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return calls == 1; }, 8000));
    EXPECT_TRUE(visible_in_handler);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Session::uid().toStdString(), uid);
    EXPECT_EQ(Session::email(), "asha@example.test") << "trimmed by the card";
    EXPECT_EQ(Session::firebase(), w.get_firebase());
    zuvo::test::wait_until([] { return false; }, 200);
    EXPECT_EQ(calls, 1);

    // A window closed before signing in emits nothing.
    LoginWindow other;
    QSignalSpy spy(&other, &LoginWindow::sig_logged_in);
    other.show();
    other.close();
    zuvo::test::wait_until([] { return false; }, 200);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(Window, LauncherShowsAndCallsBack) {
    fake->add_user("ravi@example.test", "pw-123456");
    std::vector<UserMap> got;
    std::unique_ptr<LoginWindow> w = gatrell::launch_login([&](const UserMap& u) { got.push_back(u); });
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    sign_in(*w, "ravi@example.test", "pw-123456");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return got.size() == 1; }, 8000));
    EXPECT_EQ(got[0].displayName, "ravi");
    EXPECT_FALSE(w->isVisible());
    auto fb = w->get_firebase();
    Session::set(got[0], fb);
    w.reset();
    EXPECT_EQ(Session::firebase(), fb) << "the session keeps the worker after the window is gone";
}

TEST_F(Window, StandAloneSignInPrintsFourLinesAndEnds) {
    const std::string uid = fake->add_user("asha@example.test", "s3cret-pw", std::string("Asha Rao"));
    QTimer::singleShot(0, [&] {
        LoginWindow* w = gatrell::standalone_window();
        ASSERT_TRUE(w);
        sign_in(*w, "asha@example.test", "s3cret-pw");
    });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(7); });
    const int rc = gatrell::run_standalone(*qApp);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(log.lines(), QStringList({"", "✅ Login successful!", "   Name:  Asha Rao", "   Email: asha@example.test",
                                        QString::fromStdString("   UID:   " + uid)}));
    EXPECT_EQ(Session::uid().toStdString(), uid);
    EXPECT_TRUE(Session::firebase());
    EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#050810"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor("#e8406a"));
    EXPECT_EQ(gatrell::standalone_window(), nullptr);
}

TEST_F(Window, StandAloneClosedWithoutSigningInPrintsNothing) {
    QTimer::singleShot(0, [] { gatrell::standalone_window()->close(); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(gatrell::run_standalone(*qApp), 0);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
    EXPECT_FALSE(Session::is_logged_in());
}

}  // namespace
}  // namespace gatrell_test
