// The main window with its hand-off, vision, glow, orb, tray and set-up parts joined in.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "lumbrel/bus.h"
#include "startup/hooks.h"
#include "window/deploy.h"
#include "window/edge_glow.h"
#include "window/first_run.h"
#include "window/guardian_control.h"
#include "window/handoff.h"
#include "window/orb_menu.h"
#include "window/orb_mode.h"
#include "window/sidebar_tools.h"
#include "window/tray.h"
#include "window/vision_forward.h"
#include "window_fixture.h"

using namespace ovix;

namespace window_test {
namespace {

class WindowJoin : public WindowTest {};

TEST_F(WindowJoin, PartsAreBuiltAndQuickEventsReachTheChat) {
    build(true);
    WindowParts* p = win->parts();
    ASSERT_NE(p, nullptr);
    const std::vector<QObject*> all = {p->handoff, p->deploy,   p->vision,    p->edge,      p->orb,
                                       p->tray,    p->orb_menu, p->guardian,  p->first_run, p->sidebar_tools};
    for (QObject* o : all) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->parent(), win.get());
    }
    // With every module loaded the parts hold their managers, and the window sees them.
    EXPECT_NE(p->vision->_cv_mgr(), nullptr);
    EXPECT_NE(p->orb->_float_orb(), nullptr);
    EXPECT_EQ(win->studio() != nullptr, win->_p_studio() != nullptr);

    // An alarm posted from the quick features shows up in the chat through the window's
    // customEvent; an event of another kind is left alone.
    win->_quick_alarm_post(QStringLiteral("⏰ Alarm: chai ka time"));
    QCoreApplication::postEvent(win.get(), new QuickEvent(QStringLiteral("quiet reply"), false));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return chat().contains(QStringLiteral("quiet reply")); }, 5000));
    EXPECT_TRUE(chat().contains(QStringLiteral("⏰ Alarm: chai ka time")));
    QCoreApplication::postEvent(win.get(), new QEvent(QEvent::Type(QEvent::User + 977)));
    QCoreApplication::sendPostedEvents(win.get());

    // Host calls reach the window's own state.
    win->set_bus_state(QStringLiteral("join_probe"), true);
    EXPECT_EQ(win->bus()->state()["join_probe"], true);
    win->_on_status(QStringLiteral("thinking"), QStringLiteral("THINKING"));
    EXPECT_EQ(win->voice_state(), QStringLiteral("thinking"));
    EXPECT_EQ(p->edge->_edge_mode(), QStringLiteral("thinking"));
}

TEST_F(WindowJoin, CloseShutsThePartsDownAndNothingCallsBackAfterwards) {
    build(true);
    ASSERT_NE(win->parts(), nullptr);
    win->close();
    EXPECT_TRUE(win->closed());
    // Events still queued for the window after its parts are gone are dropped quietly.
    win->_quick_alarm_post(QStringLiteral("late alarm"));
    win.reset();
    QCoreApplication::sendPostedEvents();
}

}  // namespace
}  // namespace window_test
