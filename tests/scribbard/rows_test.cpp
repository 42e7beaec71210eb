#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <cmath>

#include "scribbard/rows.h"

using namespace scribbard;

namespace {

// Whether some pixel of the image is close to `want` (text is antialiased, so look for a core pixel).
bool has_colour(const QImage& img, QColor want, int tol = 40) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - want.red()) < tol && std::abs(c.green() - want.green()) < tol &&
                std::abs(c.blue() - want.blue()) < tol)
                return true;
        }
    return false;
}

QImage render(QWidget& w, QSize size) {
    w.resize(size);
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::black);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

}  // namespace

TEST(Rows, HeaderPulse) {
    EXPECT_EQ(AnimatedHeader::glow_alpha(0), 90);
    EXPECT_EQ(AnimatedHeader::title_green(0), 170);
    EXPECT_EQ(AnimatedHeader::glow_alpha(M_PI / 2), 160);
    EXPECT_EQ(AnimatedHeader::title_green(M_PI / 2), 240);
    EXPECT_EQ(AnimatedHeader::glow_alpha(3 * M_PI / 2), 20);
    EXPECT_EQ(AnimatedHeader::title_green(3 * M_PI / 2), 100);

    AnimatedHeader h;
    EXPECT_EQ(h.height(), 58);
    EXPECT_EQ(h.phase(), 0.0);
    for (int i = 0; i < 105; ++i) h._tick();
    EXPECT_NEAR(h.phase(), 105 * 0.06 - 2 * M_PI, 1e-9);
}

// The overlay holding the band waits hidden most of the time: no pulse then, and the pulse goes
// on from its phase when the band is shown again.
TEST(Rows, HeaderPulsesOnlyWhileShown) {
    QDialog overlay;
    auto* h = new AnimatedHeader;
    (new QVBoxLayout(&overlay))->addWidget(h);
    QTest::qWait(120);
    EXPECT_FALSE(h->pulsing());
    EXPECT_EQ(h->phase(), 0.0);

    overlay.show();
    EXPECT_TRUE(h->pulsing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return h->phase() > 0.0; }, 2000));
    overlay.hide();
    EXPECT_FALSE(h->pulsing());
    const double at = h->phase();
    QTest::qWait(120);
    EXPECT_EQ(h->phase(), at);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h->phase() > at; }, 2000));
    EXPECT_LT(h->phase(), at + 0.5);  // from where it stopped, not from the time that passed
}

TEST(Rows, HeaderPaintsGradientAndGlow) {
    AnimatedHeader h;
    const QImage img = render(h, QSize(400, 58));
    EXPECT_EQ(img.pixelColor(0, 4), QColor("#000E1C"));
    const QColor mid = img.pixelColor(200, 4);
    EXPECT_NEAR(mid.green(), 0x15, 2);
    EXPECT_NEAR(mid.blue(), 0x30, 2);
    // The glow line at phase 0: (0, 220, 150) at alpha 90 over the gradient's middle.
    const QColor glow = img.pixelColor(200, 57);
    EXPECT_NEAR(glow.green(), 0x15 + (220 - 0x15) * 90 / 255, 6);
    EXPECT_NEAR(glow.blue(), 0x30 + (150 - 0x30) * 90 / 255, 6);
    // The title is painted in (0, 170, 130) somewhere right of the emblem.
    EXPECT_TRUE(has_colour(img.copy(52, 14, 200, 28), QColor(0, 170, 130)));
}

TEST(Rows, TodoItemTable) {
    const struct {
        QVariant item;
        const char* icon;
        const char* icon_colour;
        const char* text;
        const char* text_style;
    } cases[] = {
        {QVariantMap{{"status", "pending"}, {"content", "Plan"}}, "○", "#445566", "Plan",
         "color:#556677;font-size:10px;background:transparent;"},
        {QVariantMap{{"status", "in_progress"}, {"content", "Build"}}, "◐", "#00FFAA", "Build",
         "color:#00FFAA;font-size:10px;background:transparent;font-weight:bold;"},
        {QVariantMap{{"status", "completed"}, {"content", "Done"}}, "✔", "#00CC66", "Done",
         "color:#448866;font-size:10px;background:transparent;text-decoration:line-through;"},
        {QVariantMap{{"status", "failed"}, {"content", "Oops"}}, "✗", "#FF4444", "Oops",
         "color:#FF6666;font-size:10px;background:transparent;"},
        {QVariantMap{{"status", "blocked"}, {"content", "Wait"}}, "○", "#445566", "Wait",
         "color:#556677;font-size:10px;background:transparent;"},
        {QVariantMap{{"content", "<b>No status</b>"}}, "○", "#445566", "<b>No status</b>",
         "color:#556677;font-size:10px;background:transparent;"},
        {QVariantMap{{"status", "completed"}}, "✔", "#00CC66", "",
         "color:#448866;font-size:10px;background:transparent;text-decoration:line-through;"},
        {QVariantMap{{"content", QString(75, 'c')}}, "○", "#445566", "cccccccccccccccccccccccccccccc"
                                                                     "cccccccccccccccccccccccccccccc",
         "color:#556677;font-size:10px;background:transparent;"},
        {QVariant(42), "○", "#445566", "", "color:#556677;font-size:10px;background:transparent;"},
        {QVariantMap{{"status", 3}, {"content", QVariantList{1}}}, "○", "#445566", "",
         "color:#556677;font-size:10px;background:transparent;"},
    };
    for (const auto& c : cases) {
        TodoItem row(c.item);
        EXPECT_EQ(row.height(), 26);
        const auto labels = row.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        EXPECT_EQ(labels[0]->text(), QString::fromUtf8(c.icon));
        EXPECT_EQ(labels[0]->styleSheet(), QString("color:%1;font-size:12px;background:transparent;").arg(c.icon_colour));
        EXPECT_EQ(labels[0]->width(), 14);
        EXPECT_EQ(labels[1]->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(labels[1]->styleSheet(), QString::fromUtf8(c.text_style)) << c.text;
        EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText);
    }
}

TEST(Rows, CodeLineColours) {
    const struct {
        const char* line;
        const char* colour;
    } cases[] = {
        {"Error fixed, file saved", "#00CC66"},
        {"✗ build failed", "#FF5555"},
        {"Building index.html", "#00AAFF"},
        {"Data transferred", "#FF5555"},
        {"  └ created style.css", "#00CC66"},
        {"  └ ok", "#336655"},
        {"    plain text", "#336655"},
        {"[ZUVO CODER] Started", "#888888"},
        {"// note", "#888888"},
        {" [x]", "#7AABAA"},
        {"Next STEP", "#FFAA00"},
        {"  →  write_file", "#00AAFF"},
        {"hello", "#7AABAA"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeLine::_col(QString::fromUtf8(c.line)), c.colour) << c.line;

    const QString long_line = QString(195, 'x') + "error";
    CodeLine row(long_line);
    EXPECT_EQ(row.text(), QString(140, 'x'));
    EXPECT_EQ(row.styleSheet(), "color:#FF5555;font-family:Consolas,monospace;font-size:10px;background:transparent;"
                                "padding:0px 6px;");
    EXPECT_EQ(row.textInteractionFlags(), Qt::TextSelectableByMouse);
    EXPECT_EQ(row.textFormat(), Qt::PlainText);
}

TEST(Rows, RowsRenderInTheirColours) {
    CodeLine red(QStringLiteral("██ ERROR ██"));
    EXPECT_TRUE(has_colour(render(red, QSize(200, 20)), QColor("#FF5555")));
    CodeLine blue(QStringLiteral("██ reading ██"));
    const QImage b = render(blue, QSize(200, 20));
    EXPECT_TRUE(has_colour(b, QColor("#00AAFF")));
    EXPECT_FALSE(has_colour(b, QColor("#FF5555")));

    TodoItem done(QVariantMap{{"status", "completed"}, {"content", "████"}});
    const QImage t = render(done, QSize(200, 26));
    EXPECT_TRUE(has_colour(t, QColor("#448866"), 30));
}
