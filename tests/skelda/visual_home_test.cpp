#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <cmath>
#include <gtest/gtest.h>

#include "skelda/skelda.h"
#include "zuvo/system_query.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/temp_home.h"

using namespace skelda;

namespace {

int dist(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}
std::string str(QColor c) { return c.name().toStdString(); }

class HomeCards : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        q.cpu = 25;
        q.mem.percent = 75.4;
        q.disk.percent = 50;
        q.bat = zuvo::platform::BatteryStatus{57.6, true, std::nullopt};
        zuvo::platform::set_system_query(&q);
    }
    void TearDown() override {
        zuvo::platform::set_system_query(nullptr);
        HomeTest::TearDown();
    }
    zuvo::platform::FakeSystemQuery q;
};

}  // namespace

TEST_F(HomeCards, PaintsTheHomePage) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();

    QWidget root;
    root.setObjectName("home");
    root.setStyleSheet("#home{background:" + T.bg + ";}");
    root.setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QHBoxLayout(&root);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(16);
    auto* hero = new HeroPanel;
    hero->set_state("speaking");
    hero->set_mode("continuous");
    outer->addWidget(hero, 3);
    auto* col = new QVBoxLayout;
    col->setSpacing(12);
    auto* stats = new StatsCard;
    auto* tools = new QuickToolsCard;
    auto* recent = new RecentActivityCard;
    recent->add("You: <b>kal ka weather</b> batao 🌦️");
    col->addWidget(stats);
    col->addWidget(tools, 1);
    col->addWidget(recent);
    outer->addLayout(col, 2);

    root.resize(1600, 760);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QApplication::processEvents();
    hero->_t = M_PI / 6;  // the pulse at its peak
    hero->orb->_t = 0;
    const QImage img = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = QCoreApplication::applicationDirPath() + "/../artifacts";
    QDir().mkpath(dir);
    ASSERT_TRUE(img.save(dir + "/skelda_home.png"));
    auto px = [&](QWidget* w, QPointF p) { return img.pixelColor(w->mapTo(&root, p.toPoint())); };

    // Rings: the value arc starts at twelve o'clock and runs clockwise.
    const QColor track(30, 27, 36);
    auto ring_px = [&](Ring* r, double deg) {
        const int s = Ring::side(r->width(), r->height());
        const double a = qDegreesToRadians(deg);
        return px(r, QPointF(r->width() / 2.0 + s / 2.0 * std::sin(a), 4 + s / 2.0 - s / 2.0 * std::cos(a)));
    };
    EXPECT_LT(dist(ring_px(stats->cpu, 45), QColor("#2A8BE8")), 30) << str(ring_px(stats->cpu, 45));
    EXPECT_LT(dist(ring_px(stats->cpu, 315), track), 30) << str(ring_px(stats->cpu, 315));
    EXPECT_LT(dist(ring_px(stats->cpu, 180), track), 30);
    for (double deg : {45.0, 135.0, 225.0})
        EXPECT_LT(dist(ring_px(stats->ram, deg), QColor("#27B5E6")), 30) << deg << str(ring_px(stats->ram, deg));
    EXPECT_LT(dist(ring_px(stats->ram, 315), track), 30);
    EXPECT_LT(dist(ring_px(stats->disk, 135), QColor("#F43B4E")), 30);
    EXPECT_LT(dist(ring_px(stats->disk, 225), track), 30);
    // Ring number "25%" in white at the centre, over the card.
    {
        Ring* r = stats->cpu;
        const int s = Ring::side(r->width(), r->height());
        int white = 0;
        for (int y = 4 + s / 2 - 8; y < 4 + s / 2 + 8; ++y)
            for (int x = r->width() / 2 - 18; x < r->width() / 2 + 18; ++x)
                if (px(r, QPointF(x, y)).lightness() > 200) ++white;
        EXPECT_GT(white, 10);
    }
    // Battery: 57 % of the 50-px fill is green, the rest is the card's dark.
    {
        BatteryStat* b = stats->bat;
        const double cx = b->width() / 2.0;
        EXPECT_LT(dist(px(b, QPointF(cx - 24, 28)), QColor(T.green)), 30);
        EXPECT_LT(dist(px(b, QPointF(cx - 27 + 26, 28)), QColor(T.green)), 30);
        EXPECT_GT(dist(px(b, QPointF(cx - 27 + 32, 28)), QColor(T.green)), 200);
    }

    // Hero: the avatar's point at 59.6 % of its width sits at 27 % of the panel's width,
    // and the picture spans the full height.
    ASSERT_FALSE(hero->_girl.isEmpty());
    ASSERT_TRUE(hero->_girl_scaled);
    const QImage girl = hero->_girl_scaled->toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(girl.height(), hero->height());
    const int off = int(hero->width() * 0.27 - girl.width() * 0.596);
    int checked = 0;
    for (double fy : {0.55, 0.7, 0.85, 0.95}) {
        const int y = int(hero->height() * fy);
        const int gx = int(girl.width() * 0.596);
        const QColor src = girl.pixelColor(gx, y);
        if (src.alpha() < 255) continue;
        const QColor got = px(hero, QPointF(off + gx, y));
        EXPECT_LT(dist(got, src), 24) << fy << " " << str(got) << " vs " << str(src);
        ++checked;
    }
    EXPECT_GE(checked, 2);
    // The hair's left edge: dark just inside, the red glow just outside.
    {
        const int y = int(hero->height() * 0.6);
        int left = -1;
        for (int x = 0; x < girl.width(); ++x)
            if (girl.pixelColor(x, y).alpha() == 255) {
                left = x;
                break;
            }
        ASSERT_GE(left, 0);
        const QColor in = px(hero, QPointF(off + left + 3, y));
        const QColor out = px(hero, QPointF(off + left - 6, y));
        EXPECT_LT(in.lightness(), 40) << str(in);
        EXPECT_GT(out.red(), in.red() + 25) << str(out) << " " << str(in);
        EXPECT_GT(out.red(), out.green() + 25) << str(out);
    }
    // The orb sits at the right of the text column, the title's "AI" in red.
    EXPECT_GT(hero->orb->x(), hero->_text->x());
    EXPECT_LE(hero->orb->x() + hero->orb->width(), hero->width() - 8);
    {
        int red = 0;
        const QRect t = hero->_title->geometry();
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
                if (dist(px(hero->_title, QPointF(x, y)), QColor(T.red)) < 40) ++red;
        EXPECT_GT(red, 50);
    }

    // Quick tools: the shutdown icon is red and the WhatsApp icon green.
    auto* grid = tools->findChild<QGridLayout*>();
    ASSERT_TRUE(grid);
    auto count_near = [&](QWidget* w, QColor c) {
        int n = 0;
        for (int y = 0; y < w->height(); ++y)
            for (int x = 0; x < w->width(); ++x)
                if (dist(px(w, QPointF(x, y)), c) < 40) ++n;
        return n;
    };
    EXPECT_GT(count_near(grid->itemAtPosition(1, 2)->widget(), QColor(T.red)), 20);
    EXPECT_GT(count_near(grid->itemAtPosition(1, 3)->widget(), QColor(T.green)), 20);
    EXPECT_EQ(count_near(grid->itemAtPosition(0, 0)->widget(), QColor(T.green)), 0);

    // Recent activity: the new row shows the red dot; the samples keep their icons.
    EXPECT_LT(dist(px(recent->_rows[0].icon, QPointF(8, 17)), QColor(T.red)), 30);
    EXPECT_LT(dist(px(recent->_rows[1].icon, QPointF(29, 17)), QColor("#1F9CF0")), 30);
    EXPECT_LT(dist(px(recent->_rows[3].icon, QPointF(8, 6)), QColor("#CFCFD6")), 30);
}
