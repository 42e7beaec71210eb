#include <QImage>
#include <QLabel>
#include <QTest>

#include "fixture.h"
#include "lumbrel/about_page.h"

using namespace lumbrel;
using lumbrel_test::FakeWindow;

namespace {

QString write_photo(const QString& path, int w, int h, const QColor& c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    EXPECT_TRUE(img.save(path));
    return path;
}

bool has_label(QWidget& w, const QString& text) {
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

}  // namespace

class AboutPageTest : public lumbrel_test::PageTest {
protected:
    FakeWindow win;
};

TEST_F(AboutPageTest, MemberCardsStandSideBySideFrom980Pixels) {
    AboutPage page(&win.bus);
    page.show();
    const std::pair<int, QBoxLayout::Direction> widths[] = {
        {980, QBoxLayout::LeftToRight}, {979, QBoxLayout::TopToBottom}, {980, QBoxLayout::LeftToRight},
        {700, QBoxLayout::TopToBottom}, {1400, QBoxLayout::LeftToRight}};
    for (const auto& [w, dir] : widths) {
        page.resize(w, 800);
        QCoreApplication::processEvents();
        EXPECT_EQ(page._people->direction(), dir) << w;
    }
    EXPECT_EQ(win.rec.total(), 0);
}

TEST_F(AboutPageTest, ShowsVersionAndAppFacts) {
    AboutPage page(&win.bus);
    EXPECT_TRUE(has_label(page, "Version 8.0"));
    EXPECT_TRUE(has_label(page, "8.0"));  // the App info row, without the word
    EXPECT_TRUE(has_label(page, "Qt 5 Widgets · Gemini Live · ZUVO Coder · Hexaloom"));
    EXPECT_TRUE(has_label(page, "Co-founder"));
    EXPECT_TRUE(has_label(page, "Co-Founder"));
    EXPECT_TRUE(has_label(page, "CEO & Developer"));
    EXPECT_TRUE(has_label(page, "Follow Dimoxlabs"));
    EXPECT_EQ(APP_VERSION, "8.0");
}

TEST_F(AboutPageTest, SocialButtonsOpenTheirOwnAddress) {
    lumbrel_test::UrlCatcher web("https");
    AboutPage page(&win.bus);
    QList<PersonCard*> cards = page.findChildren<PersonCard*>();
    ASSERT_EQ(cards.size(), 2);
    QList<QPushButton*> dev = cards[0]->findChildren<QPushButton*>();
    ASSERT_EQ(dev.size(), 2);
    EXPECT_EQ(dev[0]->accessibleName(), "Instagram kholo");
    QTest::mouseClick(dev[0], Qt::LeftButton);
    ASSERT_EQ(web.urls.size(), 1);
    EXPECT_EQ(web.urls[0].toString(), ABOUT_INSTAGRAM);
    QTest::mouseClick(dev[1], Qt::LeftButton);
    EXPECT_EQ(web.urls.value(1).toString(), ABOUT_YOUTUBE);
    // The co-founder has no social entries: no button row at all.
    EXPECT_TRUE(cards[1]->findChildren<QPushButton*>().isEmpty());
    EXPECT_EQ(win.rec.total(), 0);
}

TEST_F(AboutPageTest, PortraitWithoutPhotoKeepsItsHeightAndShowsTheGlow) {
    PortraitView view(home().file("missing.png"), "#6EA8FF");
    EXPECT_EQ(view.height(), 290);
    EXPECT_EQ(view.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(view._src.isNull());
    const QImage img = view._build(300, 290);
    const QColor mid = img.pixelColor(150, 145), corner = img.pixelColor(0, 0);
    EXPECT_NEAR(mid.alpha(), 120, 3);
    EXPECT_GT(mid.blue(), mid.red());
    EXPECT_EQ(corner.alpha(), 0);
}

TEST_F(AboutPageTest, PhotoStandsOnTheBottomEdgeAndFadesOut) {
    const QString wide = write_photo(home().file("wide.png"), 400, 100, Qt::blue);
    PortraitView view(wide, "#FF0000", 100);
    // A photo wider than the view: scaled to 97 px high (388 wide), cut on both sides.
    const QImage img = view._build(200, 100);
    auto blue_at = [&](int x, int y) { return img.pixelColor(x, y).blue(); };
    EXPECT_GT(blue_at(100, 50), 200);   // the middle of the photo
    EXPECT_GT(blue_at(2, 50), 150);      // still photo at the left edge: it is cut there
    EXPECT_LT(blue_at(100, 1), 5);       // the 3 px gap above it holds only the glow
    EXPECT_LT(img.pixelColor(100, 99).alpha(), 40);  // the lowest rows fade out

    const QString narrow = write_photo(home().file("narrow.png"), 50, 100, Qt::blue);
    PortraitView small(narrow, "#FF0000", 100);
    const QImage n = small._build(200, 100);
    // 48 × 97 centred at x = 76: the side fades leave its middle opaque and the outside bare.
    EXPECT_GT(n.pixelColor(100, 50).blue(), 200);
    EXPECT_LT(n.pixelColor(60, 50).blue(), 5);
}

TEST_F(AboutPageTest, PortraitIsComposedOncePerWidth) {
    PortraitView view(home().file("missing.png"), "#FF2E43");
    view.resize(300, 290);
    view.grab();
    const int first = view._builds;
    EXPECT_EQ(first, 1);
    view.grab();
    EXPECT_EQ(view._builds, first);
    view.resize(301, 290);
    view.grab();
    EXPECT_EQ(view._builds, first + 1);
    EXPECT_EQ(view._cache_w, 301);
}
