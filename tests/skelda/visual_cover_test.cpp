// A window wholly covered by another on a real X display: its animations stand still, and go on
// when it is uncovered; a window only partly covered keeps animating.
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include "skelda/shown_timer.h"
#include "zuvo/window_cover.h"

using namespace skelda;

namespace {

bool wait_for(const std::function<bool()>& cond, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (cond()) return true;
        QTest::qWait(10);
    }
    return cond();
}

}  // namespace

TEST(WindowCover, AnimationStandsStillUnderAWindowThatCoversItWhole) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    QWidget window;
    window.setGeometry(200, 200, 320, 240);
    auto* page = new QWidget(&window);
    page->resize(320, 240);
    int ticks = 0;
    QTimer* t = shown_timer(page, 10, [&] { ++ticks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(t->isActive());

    // Partly covered: still seen.
    QWidget part;
    part.setGeometry(400, 350, 300, 300);
    part.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&part));
    QTest::qWait(200);
    EXPECT_TRUE(t->isActive());
    EXPECT_FALSE(zuvo::platform::window_covered(window.windowHandle()));

    // Wholly covered: the timer stops.
    QWidget whole;
    whole.setGeometry(100, 100, 600, 500);
    whole.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&whole));
    ASSERT_TRUE(wait_for([&] { return !t->isActive(); }, 5000));
    EXPECT_TRUE(zuvo::platform::window_covered(window.windowHandle()));
    const int at = ticks;
    QTest::qWait(100);
    EXPECT_EQ(ticks, at);

    // Uncovered again: it goes on.
    whole.hide();
    ASSERT_TRUE(wait_for([&] { return t->isActive(); }, 5000));
    EXPECT_FALSE(zuvo::platform::window_covered(window.windowHandle()));
    ASSERT_TRUE(wait_for([&] { return ticks > at; }, 2000));
}
