#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

#include "fennick/chat_widget.h"
#include "lumbrel/lumbrel.h"
#include "skelda/theme.h"
#include "zuvo_test/temp_home.h"
#include "visual_shot.h"

using namespace lumbrel;
using zuvo::Json;

namespace {



class Pages : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
        HomeTest::SetUp();
        skelda::load_fonts();
        Json& st = writer.state();
        st["edge_glow"] = true;
        st["orb_on_minimize"] = true;
        st["orb_float_size"] = 96;
        st["orb_ui_scale"] = 100;
        st["guardian"] = true;
        st["guardian_interval"] = 45;
        st["autostart"] = false;
        st["models"] = Json::array({Json::array({"3.1", "Gemini 3.1 Flash Live"}), Json::array({"native", "Native Audio"}),
                                    Json::array({"native-dec", "Native Audio (Dec)"}), Json::array({"3.8", "Gemini Live 3.8"})});
        st["session"] = Json::parse(R"({"num": 2, "uptime": "3m 05s", "resumable": true, "model": "Gemini 3.1 Flash Live",
                                        "endpoint": "v1beta", "has_key": true})");
    }
    Bus bus;
    StateWriter writer{bus};
};

}  // namespace

TEST_F(Pages, VoicePage) {
    VoicePage page(&bus);
    page.set_live("Aaj ka schedule kya hai?", "Aaj teen meetings hain — 11 baje pehli.");
    page.modes->set_mode("continuous");
    page.level->set_level(60);
    page.orb->_t = 0;
    Shot shot(page, "voice", 1400);
    // The level bar: green at its start, bare track beyond the 60 % fill.
    const Rgb start = shot.at(page.level, QPointF(6, 6));
    EXPECT_GT(start.g, start.r + 40) << str(start);
    const Rgb beyond = shot.at(page.level, QPointF(page.level->width() * 0.8, 6));
    EXPECT_LT(beyond.g, 80) << str(beyond);
    // The marked model has the red face, the others the ghost face.
    const Rgb on = shot.at(page.models->_b[0].second, QPointF(6, 19));
    const Rgb off = shot.at(page.models->_b[1].second, QPointF(6, 19));
    EXPECT_GT(on.r, on.g + 60) << str(on);
    EXPECT_LT(std::abs(off.r - off.g), 14) << str(off);
}

TEST_F(Pages, SettingsPage) {
    SettingsPage page(&bus);
    Shot shot(page, "settings", 1750);
    EXPECT_EQ(page.key_lbl->text(), "API key: ✓ set");
    const Rgb on = shot.at(page.models->_b[0].second, QPointF(6, 19));
    EXPECT_GT(on.r, on.g + 60) << str(on);
    // The chosen interval segment is red, the slider's filled part too.
    const Rgb gint = shot.at(page.seg_gint->_btns[1].second, QPointF(6, 18));
    EXPECT_GT(gint.r, gint.g + 60) << str(gint);
    const Rgb fill = shot.at(page.sl_float, QPointF(4, page.sl_float->height() / 2.0));
    EXPECT_GT(fill.r, 180) << str(fill);
    EXPECT_LT(fill.g, 90) << str(fill);
}

// The long start-at-login line stays whole, inside the view, on a wide page and on the page the
// smallest main window leaves.
TEST_F(Pages, SettingsStartAtLoginLineIsWholeAtEveryWidth) {
    for (const int width : {1280, 960}) {
        SCOPED_TRACE(width);
        SettingsPage page(&bus);
        page.resize(width, 1750);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        QCheckBox* box = page.chk_auto;
        EXPECT_EQ(box->text(), "Windows start / restart par ZUVO khud chalu ho (background mein orb)");
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.rect = box->rect();
        const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
        const QRect need = box->fontMetrics().boundingRect(QRect(0, 0, contents.width(), 1 << 20),
                                                           Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, box->text());
        EXPECT_LE(need.width(), contents.width());
        EXPECT_GE(box->height(), need.height());
        QWidget* view = page.scroll->viewport();
        EXPECT_LE(box->mapTo(view, QPoint(box->width(), 0)).x(), view->width());
    }
}

TEST_F(Pages, AboutPage) {
    AboutPage page(&bus);
    Shot shot(page, "about", 1300);
    EXPECT_EQ(page._people->direction(), QBoxLayout::LeftToRight);
    QList<PortraitView*> views = page.findChildren<PortraitView*>();
    ASSERT_EQ(views.size(), 2);
    // Without photos each portrait is its accent's glow: red for the developer, blue for the co-founder.
    const Rgb dev = shot.centre(views[0]), co = shot.centre(views[1]);
    EXPECT_GT(dev.r, dev.b + 40) << str(dev);
    EXPECT_GT(co.b, co.r + 30) << str(co);
    const Rgb corner = shot.at(views[1], QPointF(2, 2));
    EXPECT_LT(corner.b, co.b - 30) << str(corner);
}

TEST_F(Pages, ChatPage) {
    auto* chat = new fennick::ChatWidget;
    ChatPage page(&bus, chat);
    chat->finalize_user("Kal subah 7 baje ka alarm lagao");
    chat->finalize_ovix("Ho gaya! Kal subah 7 baje alarm baj jayega ⏰");
    chat->add_sys("Voice: female");
    Shot shot(page, "chat", 860);
    // The transcript's dark panel fills the page below the header.
    const Rgb mid = shot.at(chat, QPointF(chat->width() / 2.0, chat->height() - 20));
    EXPECT_LT(mid.r + mid.g + mid.b, 150) << str(mid);
    EXPECT_GT(chat->height(), 600);
}
