// The floating orb at fixed phases, against frames painted before its static layers were cached.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "bobbinet/floating_orb.h"
#include "zuvo_test/both_ways.h"
#include "zuvo_test/frames.h"
#include "zuvo_test/temp_home.h"

// Every frame again with nothing kept (ZUVO_NO_KEPT=1): the same pixels.
ZUVO_TEST_PAINT_BOTH_WAYS();

using namespace bobbinet;

namespace {

class Frames : public zuvo::test::HomeTest {};

}  // namespace

TEST_F(Frames, TheFloatingOrbPaintsEachPhaseAsBefore) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    struct Phase {
        const char* state;
        double energy;
        double t;
        bool muted, guardian;
        int size;
    };
    const Phase phases[] = {
        {"standby", 0.0, 0.0, false, false, 96},   {"standby", 0.0, 4.21, false, true, 96},
        {"listening", 0.3, 1.7, false, false, 96}, {"speaking", 1.0, 2.93, false, false, 150},
        {"thinking", 0.0, 0.61, false, true, 56},  {"standby", 0.0, 9.9, true, false, 96},
        {"screenshare", 0.5, 3.3, false, false, 120},
    };
    int i = 0;
    for (const Phase& ph : phases) {
        FloatingOrbWindow orb;
        orb.set_size(ph.size);
        orb.set_menu_state(zuvo::Json{{"mic", !ph.muted}, {"guardian", ph.guardian}});
        orb.set_state(ph.state);
        orb._energy = ph.energy;
        orb._t = ph.t;
        orb._cur = *state_color(orb._eff_state());
        zuvo::test::expect_frame(orb.grab().toImage(), QStringLiteral(BOBBINET_FRAMES),
                                 QStringLiteral("floating_orb_%1").arg(i++));
    }
}

// Ticks that repaint only the arcs' square leave on screen what a whole repaint shows.
TEST_F(Frames, TheFloatingOrbOnScreenMatchesAWholeRepaint) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    for (const char* state : {"standby", "listening"}) {
        FloatingOrbWindow orb;
        orb.set_state(state);
        orb.set_energy(40);
        orb.move(100, 100);
        orb.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&orb));
        orb.timer()->start();
        QTest::qWait(700);  // the colour settles, then the arcs turn
        orb.timer()->stop();
        QApplication::processEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        const QImage ticked = screen->grabWindow(orb.winId()).toImage();
        orb.repaint();
        QApplication::processEvents();
        const QImage whole = screen->grabWindow(orb.winId()).toImage();
        EXPECT_EQ(zuvo::test::max_channel_diff(ticked, whole), 0) << state;
    }
}

// A pulsing halo goes through the same alphas again and again: the picture kept for an alpha
// paints what a fresh orb paints at that phase.
TEST_F(Frames, APulsingHalosKeptPicturesPaintAsAFreshOrb) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    for (const char* state : {"listening", "alert"}) {
        FloatingOrbWindow orb;
        orb.set_state(state);
        orb._cur = *state_color(state);
        for (int i = 0; i < 120; ++i) {  // more than a whole pulse: every alpha is kept
            orb._t += 0.033;
            (void)orb.grab();
        }
        for (const double t : {1.0, 2.345, 3.9}) {
            orb._t = t;
            FloatingOrbWindow fresh;
            fresh.set_state(state);
            fresh._cur = orb._cur;
            fresh._t = t;
            EXPECT_EQ(zuvo::test::max_channel_diff(orb.grab().toImage(), fresh.grab().toImage()), 0) << state << t;
        }
    }
}
