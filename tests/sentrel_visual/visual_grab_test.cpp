// The guardian grabs the real primary screen: from the GUI thread and from its own loop,
// and the model service gets a JPEG of the screen at most 1280 wide.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "oraclet/oraclet.h"
#include "sentrel/guardian.h"
#include "zuvo/json.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace {

using zuvo::Json;

QImage sent_image(const zuvo::test::RecordedRequest& r) {
    Json body;
    if (!zuvo::json_parse(r.body, body)) return QImage();
    const std::string b64 = body["contents"][0]["parts"][1]["inline_data"]["data"].get<std::string>();
    const QByteArray jpeg = QByteArray::fromBase64(QByteArray::fromStdString(b64));
    return QImage::fromData(jpeg, "JPEG");
}

class SentrelVisual : public zuvo::test::HomeTest {};

TEST_F(SentrelVisual, GrabsThePrimaryScreen) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no display";
    zuvo::test::FakeHttpServer model;
    qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(model.base_url()));
    oraclet::_reset_bad();
    model.queue("/v1beta/models/", {200, R"({"candidates": [{"content": {"parts": [{"text": "OK"}]}}]})"});

    // A screen-filling window of one colour, so the picture proves what was grabbed.
    QWidget wall;
    wall.setAutoFillBackground(true);
    QPalette pal = wall.palette();
    pal.setColor(QPalette::Window, QColor(200, 40, 90));
    wall.setPalette(pal);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    wall.setGeometry(screen->geometry());
    wall.show();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return wall.isVisible(); }));
    zuvo::test::wait_until([] { return false; }, 400);

    const int w = size.width(), h = size.height();
    const QSize expect = w > 1280 ? QSize(1280, int(double(h) * 1280.0 / double(w))) : size;

    sentrel::Guardian g([] { return false; }, [] { return QStringLiteral("zk-visual-key-2468"); });
    QStringList words;
    QObject::connect(&g, &sentrel::Guardian::sig_state, &g, [&](const QString& s) { words << s; });

    g._tick();  // on the GUI thread: a direct grab
    ASSERT_EQ(model.requests().size(), 1u);
    const QImage first = sent_image(model.requests()[0]);
    EXPECT_EQ(first.size(), expect) << w << "x" << h;
    const QColor mid = first.pixelColor(first.width() / 2, first.height() / 2);
    EXPECT_NEAR(mid.red(), 200, 12);
    EXPECT_NEAR(mid.green(), 40, 12);
    EXPECT_NEAR(mid.blue(), 90, 12);

    // From the guardian's own thread the grab hops to the GUI thread and back.
    pal.setColor(QPalette::Window, QColor(30, 160, 220));
    wall.setPalette(pal);
    wall.update();
    zuvo::test::wait_until([] { return false; }, 400);
    sentrel::timing().wait_scale = 0.002;
    g.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return model.requests().size() >= 2; }, 20000));
    g.stop();
    const QImage second = sent_image(model.requests()[1]);
    EXPECT_EQ(second.size(), expect);
    const QColor mid2 = second.pixelColor(second.width() / 2, second.height() / 2);
    EXPECT_NEAR(mid2.red(), 30, 12);
    EXPECT_NEAR(mid2.green(), 160, 12);
    EXPECT_NEAR(mid2.blue(), 220, 12);
    zuvo::test::wait_until([] { return false; }, 100);
    EXPECT_EQ(words.mid(0, 2), QStringList({"analyzing", "watching"}));
    EXPECT_EQ(g.checks(), 2);
    qunsetenv("ZUVO_ENDPOINT_GEMINI_REST");
}

}  // namespace
