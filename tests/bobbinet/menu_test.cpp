// The orb menu: texts and looks of its rows, flags, the state line, picking a row, placement.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "bobbinet/kit.h"
#include "bobbinet/orb_menu.h"

using namespace bobbinet;
using zuvo::Json;

namespace {

QString look(const QString& kind, int weight) {
    const Kit& k = kit();
    return k.css3d("QPushButton", kind, 14, k.F(weight, 13), QString(), "padding:0 16px;text-align:left;");
}

}  // namespace

TEST(OrbMenu, NewMenuTextsAndLooks) {
    OrbMenu m;
    EXPECT_FALSE(m.isVisible());
    EXPECT_TRUE(m.windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(m.objectName(), "orbmenu");
    EXPECT_EQ(m._title->text(), "ZUVO");
    EXPECT_EQ(m._state->text(), "Ready");
    EXPECT_TRUE(m._state->styleSheet().startsWith("color:#2BD66B;"));
    const std::vector<std::pair<QString, QString>> rows = {
        {"open", "  ZUVO kholo"},       {"mic", "  Mic: ON"},       {"guardian", "  Screen Guardian: OFF"},
        {"screenshare", "  Screen share: OFF"}, {"camera", "  Camera: OFF"}, {"settings", "  Settings"},
        {"quit", "  ZUVO band karo"}};
    ASSERT_EQ(m._btns.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(m._btns[i].first, rows[i].first) << "display order";
        EXPECT_EQ(m._btns[i].second->text(), rows[i].second);
        EXPECT_EQ(m._btns[i].second->height(), 38);
        EXPECT_GE(m._btns[i].second->minimumWidth(), 220);
    }
    EXPECT_EQ(m.button("open")->styleSheet(), look("primary", 600));
    EXPECT_EQ(m.button("mic")->styleSheet(), look("active", 600));
    EXPECT_EQ(m.button("guardian")->styleSheet(), look("ghost", 500));
    EXPECT_EQ(m.button("settings")->styleSheet(), look("ghost", 500));
    EXPECT_EQ(m.button("quit")->styleSheet(), look("danger", 600));
    EXPECT_EQ(m._hint->text(), "Orb par double-click: ZUVO kholo · drag: kahin bhi rakho");
    EXPECT_TRUE(m._hint->styleSheet().startsWith("color:#9C99A4;"));
}

TEST(OrbMenu, FlagsTurnRowsOnAndOff) {
    OrbMenu m;
    m.set_flags(Json{{"mic", false}, {"camera", 1}});
    EXPECT_EQ(m.button("mic")->text(), "  Mic: OFF");
    EXPECT_EQ(m.button("mic")->styleSheet(), look("ghost", 500));
    EXPECT_EQ(m.button("camera")->text(), "  Camera: ON");
    EXPECT_EQ(m.button("camera")->styleSheet(), look("active", 600));
    m.set_flags(Json{{"open", true}, {"whatever", true}, {"guardian", ""}});
    EXPECT_EQ(m.button("open")->text(), "  ZUVO kholo") << "no flag named open";
    EXPECT_FALSE(m.flag("open"));
    EXPECT_FALSE(m.flag("guardian")) << "an empty text is false";
    EXPECT_TRUE(m.flag("camera")) << "flags not given keep their values";
    ASSERT_EQ(m._flags.size(), 4u);
    m.button("mic")->setText("x");
    m.set_flags(Json::object());
    EXPECT_EQ(m.button("mic")->text(), "  Mic: OFF") << "no flags: still refreshed";
}

// The window syncs the menu every 1.5 s: a sync that changes nothing restyles nothing.
TEST(OrbMenu, ASyncWithNothingChangedRestylesNothing) {
    struct StyleChanges : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::StyleChange) ++n;
            return false;
        }
    } changes;
    OrbMenu m;
    m.set_flags(Json{{"mic", true}, {"camera", false}});
    m.set_state_text("Listening");
    for (const auto& [key, b] : m._btns) {
        b->ensurePolished();  // only a polished widget is restyled
        b->installEventFilter(&changes);
    }
    m._state->ensurePolished();
    m._state->installEventFilter(&changes);
    for (int i = 0; i < 3; ++i) {
        m.set_flags(Json{{"mic", true}, {"camera", false}});
        m.set_state_text("Listening");
    }
    EXPECT_EQ(changes.n, 0);
    m.set_flags(Json{{"camera", true}});
    EXPECT_GT(changes.n, 0) << "a changed flag still restyles its row";
    EXPECT_EQ(m.button("camera")->styleSheet(), look("active", 600));
}

TEST(OrbMenu, StateLineColour) {
    OrbMenu m;
    m.set_state_text("Mic off", "#9C99A4");
    EXPECT_EQ(m._state->text(), "Mic off");
    EXPECT_TRUE(m._state->styleSheet().startsWith("color:#9C99A4;"));
    EXPECT_TRUE(m._state->styleSheet().endsWith(kit().F(600, 12)));
    m.set_state_text("Listening");
    EXPECT_TRUE(m._state->styleSheet().startsWith("color:#2BD66B;"));
    m.set_state_text("Speaking", "");
    EXPECT_TRUE(m._state->styleSheet().startsWith("color:#2BD66B;"));
}

TEST(OrbMenu, PickingARowClosesAndReportsOnce) {
    OrbMenu m;
    QSignalSpy spy(&m, &OrbMenu::action);
    QStringList got;
    for (const auto& item : OrbMenu::ITEMS) {
        m.show();
        bool hidden_first = false;
        auto c = QObject::connect(&m, &OrbMenu::action, [&] { hidden_first = !m.isVisible(); });
        m.button(item.key)->click();
        QObject::disconnect(c);
        EXPECT_TRUE(hidden_first) << item.key;
        got << spy.takeFirst()[0].toString();
        EXPECT_TRUE(spy.isEmpty());
    }
    EXPECT_EQ(got, QStringList({"open", "mic", "guardian", "screenshare", "camera", "settings", "quit"}));
    EXPECT_TRUE(m.flag("mic")) << "a pick changes no flag";
    EXPECT_FALSE(m.flag("camera"));
}

TEST(OrbMenu, PlacedAboveOrBelowInsideTheArea) {
    OrbMenu m;
    const QRect area(0, 0, 1600, 1000);
    m.adjustSize();
    const int w = m.sizeHint().width(), h = m.sizeHint().height();

    const QRect low(700, 800, 126, 126);  // lower half: above
    m.show_near(low, area);
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.pos(), QPoint(low.center().x() - w / 2, low.top() - h - 8));
    const QRect level(700, area.center().y() - 62, 126, 126);  // centres level: below
    ASSERT_EQ(level.center().y(), area.center().y());
    m.show_near(level, area);
    EXPECT_EQ(m.y(), level.bottom() + 8);
    m.show_near(QRect(700, 10, 126, 126), area);
    EXPECT_EQ(m.y(), 10 + 125 + 8);

    m.show_near(QRect(1500, 100, 100, 100), area);
    EXPECT_EQ(m.x(), area.right() - w - 8);
    m.show_near(QRect(0, 100, 100, 100), area);
    EXPECT_EQ(m.x(), area.left() + 8);

    const QRect tiny(300, 200, w / 2, h / 2);
    m.show_near(QRect(300, 200, 20, 20), tiny);
    EXPECT_EQ(m.pos(), QPoint(tiny.left() + 8, tiny.top() + 8)) << "left and top edges win";
    m.hide();
}
