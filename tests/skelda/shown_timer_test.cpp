#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <tuple>
#include <gtest/gtest.h>

#include "skelda/home_activity.h"
#include "skelda/home_hero.h"
#include "skelda/home_stats.h"
#include "skelda/orb.h"
#include "skelda/shown_timer.h"
#include "skelda/status_bar.h"
#include "zuvo/window_cover.h"
#include "zuvo_test/fake_window_cover.h"

using namespace skelda;

namespace {

QTimer* only_timer(QWidget* w) {
    const auto timers = w->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    return timers.size() == 1 ? timers[0] : nullptr;
}

}  // namespace

TEST(ShownTimer, RunsOnlyWhileTheWidgetIsSeenAndResumesOnShow) {
    QStackedWidget pages;
    auto* home = new QWidget;
    auto* other = new QWidget;
    pages.addWidget(home);
    pages.addWidget(other);
    int ticks = 0, resumes = 0;
    QTimer* t = shown_timer(home, 10, [&] { ++ticks; }, [&] { ++resumes; });
    EXPECT_FALSE(t->isActive());  // not shown yet
    pages.show();
    EXPECT_TRUE(t->isActive());
    EXPECT_EQ(t->interval(), 10);
    EXPECT_EQ(resumes, 0);  // the first start is no resume

    pages.setCurrentWidget(other);  // a hidden page
    QApplication::processEvents();
    EXPECT_FALSE(t->isActive());
    pages.setCurrentWidget(home);
    QApplication::processEvents();
    EXPECT_TRUE(t->isActive());
    EXPECT_EQ(resumes, 1);

    pages.showMinimized();  // a minimised window
    QApplication::processEvents();
    EXPECT_FALSE(t->isActive());
    pages.showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(t->isActive());

    pages.hide();
    QApplication::processEvents();
    EXPECT_FALSE(t->isActive());
}

TEST(ShownTimer, StopsWhileTheWindowIsWhollyCoveredAndGoesOnFromItsPhase) {
    zuvo::platform::FakeWindowCover cover;
    zuvo::platform::set_window_cover(&cover);
    {
        QWidget window;
        auto* page = new QWidget(&window);
        int ticks = 0, resumes = 0;
        QTimer* t = shown_timer(page, 5, [&] { ++ticks; }, [&] { ++resumes; });
        window.show();
        ASSERT_EQ(cover.watched().size(), 1u);
        EXPECT_EQ(cover.watched()[0], window.windowHandle());
        EXPECT_TRUE(t->isActive());

        cover.cover(window.windowHandle(), true);
        EXPECT_FALSE(t->isActive());
        EXPECT_FALSE(ShownTimer::seen(page));
        const int at = ticks;
        QTest::qWait(30);
        EXPECT_EQ(ticks, at);  // nothing ticks while covered

        cover.cover(window.windowHandle(), false);
        EXPECT_TRUE(t->isActive());
        EXPECT_EQ(resumes, 1);
        QTest::qWait(30);
        EXPECT_GT(ticks, at);

        // Shown again after a hide, the window is watched once, not twice.
        window.hide();
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(cover.watched().size(), 1u);
        EXPECT_TRUE(t->isActive());
    }
    zuvo::platform::set_window_cover(nullptr);
}

TEST(ShownTimer, HomeAnimationsStopOnAHiddenPageAndGoOnFromTheirPhase) {
    QStackedWidget pages;
    auto* hero = new HeroPanel;
    auto* wave = new Waveform;
    auto* other = new QWidget;
    auto* home = new QWidget;
    hero->setParent(home);
    wave->setParent(home);
    pages.addWidget(home);
    pages.addWidget(other);
    pages.resize(900, 600);
    hero->resize(800, 500);
    pages.show();
    QWidget* animated[] = {hero, hero->orb, wave};
    for (QWidget* w : animated) {
        ASSERT_TRUE(only_timer(w));
        EXPECT_TRUE(only_timer(w)->isActive());
    }
    pages.setCurrentWidget(other);
    QApplication::processEvents();
    for (QWidget* w : animated) EXPECT_FALSE(only_timer(w)->isActive());
    // No time passes for a hidden animation: it goes on from the phase it stopped at.
    const double hero_t = hero->_t, orb_t = hero->orb->_t;
    pages.setCurrentWidget(home);
    QApplication::processEvents();
    for (QWidget* w : animated) EXPECT_TRUE(only_timer(w)->isActive());
    EXPECT_DOUBLE_EQ(hero->_t, hero_t);
    EXPECT_DOUBLE_EQ(hero->orb->_t, orb_t);
    hero->_tick();
    EXPECT_NEAR(hero->_t, hero_t + 0.05, 1e-12);
}

// The home page's animated and refreshing widgets in one window: minimised, hidden or wholly
// covered, not one of their timers runs; seen again, all of them do.
TEST(ShownTimer, NoTimerOfTheHomePageRunsWhileItsWindowIsOutOfSight) {
    zuvo::platform::FakeWindowCover cover;
    zuvo::platform::set_window_cover(&cover);
    {
        QWidget window;
        auto* hero = new HeroPanel;
        auto* bar = new StatusBar;
        auto* stats = new StatsCard;
        auto* recent = new RecentActivityCard;
        for (QWidget* w : std::initializer_list<QWidget*>{hero, bar, stats, recent}) w->setParent(&window);
        window.resize(1200, 900);
        window.show();
        QApplication::processEvents();
        const QList<QTimer*> timers = window.findChildren<QTimer*>();
        std::vector<QTimer*> running;
        for (QTimer* t : timers)
            if (t->isActive()) running.push_back(t);
        ASSERT_GE(running.size(), 5u) << "hero, orb, waveform, stats, recent activity";
        auto none_runs = [&](const char* how) {
            QApplication::processEvents();
            for (QTimer* t : timers)
                EXPECT_FALSE(t->isActive()) << how << ": " << t->parent()->metaObject()->className();
        };
        auto all_run = [&](const char* how) {
            QApplication::processEvents();
            for (QTimer* t : running) EXPECT_TRUE(t->isActive()) << how << ": " << t->parent()->metaObject()->className();
        };
        const struct {
            const char* how;
            std::function<void()> away, back;
        } ways[] = {
            {"minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }},
            {"hidden", [&] { window.hide(); }, [&] { window.show(); }},
            {"covered", [&] { cover.cover(window.windowHandle(), true); },
             [&] { cover.cover(window.windowHandle(), false); }},
        };
        for (const auto& w : ways) {
            w.away();
            none_runs(w.how);
            w.back();
            all_run(w.how);
        }
    }
    zuvo::platform::set_window_cover(nullptr);
}

// The status bar's waveform ticks on the hero's beat while the hero animates, so that one timer
// wakes for both and a glow repaint paints the waveform in the same pass; while the hero stands
// still (another page shown) the waveform's own timer takes over, and gives way again, never
// ticking twice for one beat.
TEST(ShownTimer, TheWaveformTicksOnTheHerosBeatWhileTheHeroAnimates) {
    QWidget window;
    auto* pages = new QStackedWidget(&window);
    auto* hero = new HeroPanel;
    auto* other = new QWidget;
    pages->addWidget(hero);
    pages->addWidget(other);
    pages->setGeometry(0, 0, 800, 500);
    auto* bar = new StatusBar;
    bar->setParent(&window);
    bar->setGeometry(0, 520, 900, 56);
    Waveform* wave = bar->wave;
    QObject::connect(hero, &HeroPanel::beat, wave, &Waveform::on_beat);
    QObject::connect(hero, &HeroPanel::animating_changed, wave, &Waveform::set_led);
    wave->set_led(hero->animating());
    window.resize(900, 600);
    window.show();
    QApplication::processEvents();
    QTimer* own = only_timer(wave);
    ASSERT_TRUE(own);
    ASSERT_TRUE(hero->animating());
    EXPECT_FALSE(own->isActive());

    auto ticks_over = [&](int ms) {
        const double w0 = wave->_t, h0 = hero->_t;
        QTest::qWait(ms);
        return std::make_pair(std::lround((hero->_t - h0) / 0.05), std::lround((wave->_t - w0) / 0.35));
    };
    auto [hero_ticks, wave_ticks] = ticks_over(450);
    EXPECT_GE(hero_ticks, 2);
    EXPECT_EQ(wave_ticks, hero_ticks);

    // In a glow repaint painted at once, the waveform's frame is painted in it.
    struct Paints : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } paints;
    wave->installEventFilter(&paints);
    hero->_tick();  // a glow repaint that comes now
    hero->_painted_alpha = -1;
    hero->_tick();
    if (hero->layer_valid()) {
        EXPECT_GE(paints.n, 1);
    }
    QApplication::processEvents();
    EXPECT_GE(paints.n, 1);

    pages->setCurrentWidget(other);  // the hero stands still, the waveform goes on by itself
    QApplication::processEvents();
    EXPECT_FALSE(hero->animating());
    EXPECT_TRUE(own->isActive());
    std::tie(hero_ticks, wave_ticks) = ticks_over(450);
    EXPECT_EQ(hero_ticks, 0);
    EXPECT_GE(wave_ticks, 2);

    pages->setCurrentWidget(hero);
    QApplication::processEvents();
    EXPECT_TRUE(hero->animating());
    EXPECT_FALSE(own->isActive());
    std::tie(hero_ticks, wave_ticks) = ticks_over(450);
    EXPECT_GE(hero_ticks, 2);
    EXPECT_EQ(wave_ticks, hero_ticks);

    window.showMinimized();  // out of sight, neither ticks
    QApplication::processEvents();
    EXPECT_FALSE(hero->animating());
    EXPECT_FALSE(own->isActive());
    std::tie(hero_ticks, wave_ticks) = ticks_over(200);
    EXPECT_EQ(wave_ticks, 0);
}

// The frame rates of the two animations: shown, each runs one repeating timer of its own rate,
// and the orb keeps its timer whatever state it is given.
TEST(ShownTimer, TheWaveformRepaintsEvery90msAndTheOrbTicksEvery40ms) {
    QWidget window;
    auto* bar = new StatusBar;
    bar->setParent(&window);
    bar->setGeometry(0, 0, 900, 56);
    auto* orb = new Orb(150);
    orb->setParent(&window);
    orb->setGeometry(0, 60, 150, 150);
    window.resize(900, 220);
    window.show();
    QApplication::processEvents();

    struct Case {
        QWidget* w;
        int interval;
    };
    for (const Case& c : {Case{bar->wave, 90}, Case{orb, 40}}) {
        QTimer* t = only_timer(c.w);
        ASSERT_TRUE(t) << c.interval;
        EXPECT_TRUE(t->isActive()) << c.interval;
        EXPECT_FALSE(t->isSingleShot()) << c.interval;
        EXPECT_EQ(t->interval(), c.interval);
    }
    for (const char* s : {"speaking", "thinking", "idle", "error", "nonsense", "listening"}) {
        orb->set_state(s);
        QApplication::processEvents();
        const auto timers = orb->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(timers.size(), 1) << s;
        EXPECT_TRUE(timers[0]->isActive()) << s;
        EXPECT_EQ(timers[0]->interval(), 40) << s;
    }
}
