#include <QGraphicsEffect>
#include <QImage>
#include <QTest>
#include <stdexcept>

#include "fixture.h"
#include "lumbrel/kit.h"
#include "zuvo_test/log_capture.h"

using namespace lumbrel;
using lumbrel_test::FakeWindow;
using lumbrel_test::Json;
using skelda::F;
using skelda::T;

class Kit : public zuvo::test::HomeTest {};

TEST_F(Kit, LabelTakesTheMutedColourUnlessGivenOne) {
    struct Case {
        QString color;
        double size;
        bool bold;
        QString sheet;
    };
    const Case cases[] = {
        {QString(), 14, false, "color:#9C99A4;" + F(400, 14)},
        {"", 12, false, "color:#9C99A4;" + F(400, 12)},
        {"#EDEBF0", 13, true, "color:#EDEBF0;" + F(700, 13)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QLabel> l(_label("<b>Threshold</b>", c.color, c.size, c.bold));
        EXPECT_EQ(l->styleSheet(), c.sheet);
        EXPECT_TRUE(l->wordWrap());
        EXPECT_EQ(l->parent(), nullptr);
        EXPECT_EQ(l->textFormat(), Qt::PlainText);  // shown as written, never as markup
        EXPECT_EQ(l->text(), "<b>Threshold</b>");
    }
}

TEST_F(Kit, StyleSheetsCarryThePaletteAccents) {
    EXPECT_TRUE(INPUT_CSS.startsWith("QLineEdit{background:rgba(255,255,255,0.05);color:#fff;"));
    EXPECT_TRUE(INPUT_CSS.contains("padding:8px 12px;" + F(400, 14) + "selection-background-color:#FF2E43;}"));
    EXPECT_TRUE(INPUT_CSS.endsWith("QLineEdit:focus{border:1px solid #FF2E43;}"));
    EXPECT_TRUE(LIST_CSS.startsWith("QListWidget,QTreeWidget{background:rgba(255,255,255,0.03);"));
    EXPECT_TRUE(LIST_CSS.contains("QHeaderView::section{background:rgba(255,255,255,0.05);color:#9C99A4;border:none;"
                                  "padding:6px 8px;" + F(600, 12) + "}QScrollBar:vertical"));
    EXPECT_TRUE(LIST_CSS.endsWith("QScrollBar::sub-line:vertical{height:0;}"));
}

TEST_F(Kit, RadioListMarksOneOptionAndKeepsOneMarker) {
    RadioList list({{"3.1", "Gemini 3.1"}, {"native", "●○  Native"}, {"x", "A & B"}});
    ASSERT_EQ(list._b.size(), 3u);
    EXPECT_EQ(list.keys(), QStringList({"3.1", "native", "x"}));
    // No current key: every option unmarked, in the ghost look.
    const QString ghost = list._b[0].second->styleSheet();
    for (const auto& [k, b] : list._b) {
        EXPECT_TRUE(b->text().startsWith("○  ")) << k.toStdString();
        EXPECT_EQ(b->styleSheet(), ghost);
        EXPECT_EQ(b->height(), 38);
    }
    EXPECT_EQ(list._b[1].second->text(), "○  Native");  // its own leading marks went at once
    EXPECT_EQ(list._b[2].second->text(), "○  A && B");

    QGraphicsEffect* fx = list._b[0].second->graphicsEffect();
    ASSERT_NE(fx, nullptr);
    list.set_current("native");
    list.set_current("native");
    EXPECT_EQ(list._b[0].second->text(), "○  Gemini 3.1");
    EXPECT_EQ(list._b[1].second->text(), "●  Native");
    EXPECT_NE(list._b[1].second->styleSheet(), ghost);
    EXPECT_EQ(list._b[0].second->graphicsEffect(), fx);  // the shadow is made once
    list.set_current("unknown");
    for (const auto& [k, b] : list._b) EXPECT_TRUE(b->text().startsWith("○  "));

    // A click reports the key, also for the marked option, and moves nothing.
    list.set_current("native");
    QSignalSpy spy(&list, &RadioList::changed);
    QTest::mouseClick(list._b[1].second, Qt::LeftButton);
    QTest::mouseClick(list._b[1].second, Qt::LeftButton);
    QTest::mouseClick(list._b[0].second, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toString(), "native");
    EXPECT_EQ(spy[2][0].toString(), "3.1");
    EXPECT_EQ(list._b[1].second->text(), "●  Native");

    RadioList empty({});
    EXPECT_TRUE(empty._b.empty());
    EXPECT_TRUE(empty.findChildren<QPushButton*>().isEmpty());
}

TEST_F(Kit, LevelBarFillsInProportionToTheLevel) {
    LevelBar bar;
    EXPECT_EQ(bar.height(), 12);
    const std::pair<double, double> cases[] = {{0, 0.0}, {35, 0.35}, {100, 1.0}, {250, 1.0}, {-5, 0.0}};
    for (const auto& [rms, v] : cases) {
        bar.set_level(rms);
        EXPECT_DOUBLE_EQ(bar._v, v) << rms;
    }
    // Painted: green at the start of a 35 % fill, the bare track past its end.
    bar.resize(200, 12);
    bar.set_level(35);
    const QImage img = bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor start = img.pixelColor(10, 6), past = img.pixelColor(120, 6);
    EXPECT_GT(start.green(), 150);
    EXPECT_GT(start.green(), start.red() + 60);
    EXPECT_LT(std::abs(past.green() - past.red()), 12);  // no fill colour there
}

TEST_F(Kit, StateReadersForgiveOddValues) {
    const Json st = Json::parse(R"({"flag": true, "zero": 0, "float": 3.9, "neg": -3.9, "text": "120", "word": "abc",
        "gain": "2.5", "list": [["a", "A"], "junk", ["b", 2]], "map": {"num": 3}, "none": null, "obj": {}})");
    EXPECT_TRUE(st_truth(st, "flag", false));
    EXPECT_FALSE(st_truth(st, "zero", true));
    EXPECT_FALSE(st_truth(st, "obj", true));
    EXPECT_TRUE(st_truth(st, "missing", true));
    EXPECT_EQ(st_int(st, "float", 0), 3);
    EXPECT_EQ(st_int(st, "neg", 0), -3);
    EXPECT_EQ(st_int(st, "text", 0), 120);
    EXPECT_EQ(st_int(st, "flag", 0), 1);
    EXPECT_EQ(st_int(st, "word", 45), 45);
    EXPECT_EQ(st_int(st, "none", 96), 96);
    EXPECT_DOUBLE_EQ(st_num(st, "gain", 0), 2.5);
    EXPECT_EQ(st_text(st, "text"), "120");
    EXPECT_TRUE(st_text(st, "float").isNull());
    const Options pairs = st_pairs(st, "list");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1], std::make_pair(QString("b"), QString("2")));
    EXPECT_EQ(st_map(st, "map")["num"], 3);
    EXPECT_TRUE(st_map(st, "list").empty());
    EXPECT_EQ(display_text(Json(3)), "3");
    EXPECT_EQ(display_text(Json(2.0)), "2.0");
    EXPECT_EQ(display_text(Json(false)), "False");
    EXPECT_EQ(display_text(Json()), "None");
    EXPECT_TRUE(st_int(Json::array(), "x", 7) == 7);
}

TEST_F(Kit, GuardedHandlerShowsTheFailureInsteadOfThrowing) {
    FakeWindow win;
    zuvo::test::LogCapture log;
    guarded(&win.bus, "test handler", [] { throw std::runtime_error("kuch galat ho gaya"); });
    ASSERT_EQ(win.rec.count("toast"), 1);
    EXPECT_EQ(win.rec.of("toast")[0][0].toString(), "✗ kuch galat ho gaya");
    EXPECT_TRUE(log.contains("test handler failed: kuch galat ho gaya"));
    guarded(&win.bus, "quiet", [] {});
    EXPECT_EQ(win.rec.total(), 1);
}
