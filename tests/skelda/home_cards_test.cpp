#include <QAbstractScrollArea>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "helpers.h"
#include "paint_record.h"
#include "skelda/chips_row.h"
#include "skelda/header_bar.h"
#include "skelda/home_activity.h"
#include "skelda/home_hero.h"
#include "skelda/home_quick_tools.h"
#include "skelda/icons.h"
#include "skelda/input_bar.h"
#include "skelda/orb.h"
#include "skelda/sidebar.h"
#include "skelda/status_bar.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/clock.h"
#include "zuvo_test/temp_home.h"

using namespace skelda;
using skelda_test::same_icon;

namespace {

QPushButton* link_of(QWidget& card) {
    for (QPushButton* b : card.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("View All  \u203A")) return b;
    return nullptr;
}

class FixedClock : public zuvo::Clock {
public:
    double now = 1'700'000'000.0;
    double wall() const override { return now; }
};

class ActivityTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::set_clock(&clock);
    }
    void TearDown() override {
        zuvo::set_clock(nullptr);
        HomeTest::TearDown();
    }
    static std::vector<std::vector<QString>> rows(const RecentActivityCard& c) {
        std::vector<std::vector<QString>> out;
        for (const auto& r : c._rows) out.push_back({r.icon->kind, r.text->text(), r.time->text()});
        return out;
    }
    FixedClock clock;
};

QImage icon_picture(const QString& kind) {
    ActIcon icon(kind);
    QImage img(34, 34, QImage::Format_ARGB32);
    img.fill(Qt::black);
    icon.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

}  // namespace

TEST(QuickTools, TilesInTwoRowsReportTheirKeys) {
    QuickToolsCard card;
    EXPECT_EQ(card.objectName(), "qt");
    EXPECT_EQ(card.styleSheet(), _card_style("qt"));
    auto* grid = card.findChild<QGridLayout*>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->spacing(), 8);

    const QStringList keys = {"open_app", "screenshot", "clipboard", "volume",
                              "brightness", "lock", "shutdown", "whatsapp"};
    const QStringList labels = {"Open App", "Screenshot", "Clipboard", "Volume",
                                "Brightness", "Lock PC", "Shutdown", "WhatsApp"};
    const QStringList icons = {"grid", "screenshot", "file", "volume", "sun", "lock", "power", "whatsapp"};
    const QString sheet = css3d("QToolButton", "ghost", 12, F(500, 12), "#E8E6EC", "padding-top:6px;");
    ASSERT_EQ(QuickToolsCard::TOOLS().size(), 8u);
    QSignalSpy spy(&card, &QuickToolsCard::sig_tool);
    for (int i = 0; i < 8; ++i) {
        auto* t = qobject_cast<QToolButton*>(grid->itemAtPosition(i / 4, i % 4)->widget());
        ASSERT_TRUE(t) << i;
        EXPECT_EQ(t->text(), labels[i]);
        const QString colour = i == 6 ? T.red : i == 7 ? T.green : QString("#E8E6EC");
        EXPECT_EQ(QuickToolsCard::TOOLS()[size_t(i)].color, colour);
        EXPECT_TRUE(same_icon(t->icon(), icons[i], colour, 28, 1.5)) << i;
        EXPECT_EQ(t->iconSize(), QSize(28, 28));
        EXPECT_EQ(t->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(t->minimumHeight(), 70);
        EXPECT_EQ(t->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        EXPECT_EQ(t->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        EXPECT_EQ(t->styleSheet(), sheet);
        EXPECT_TRUE(t->graphicsEffect());
        t->click();
        ASSERT_EQ(spy.count(), i + 1);
        EXPECT_EQ(spy.last()[0].toString(), keys[i]);
    }
    auto* fifth = qobject_cast<QToolButton*>(grid->itemAtPosition(1, 0)->widget());
    fifth->click();
    fifth->click();  // not debounced
    EXPECT_EQ(spy.count(), 10);
    EXPECT_EQ(spy[9][0].toString(), "brightness");

    QPushButton* all = link_of(card);
    ASSERT_TRUE(all);
    spy.clear();
    all->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "view_all");

    // The tiles share a growing card alike and never go below 70 px.
    card.resize(600, 500);
    card.show();
    QCoreApplication::processEvents();
    const QSize first = grid->itemAtPosition(0, 0)->widget()->size();
    for (int i = 1; i < 8; ++i) EXPECT_NEAR(grid->itemAtPosition(i / 4, i % 4)->widget()->height(), first.height(), 1);
    EXPECT_GT(first.height(), 70);
    card.resize(600, 100);
    QCoreApplication::processEvents();
    for (int i = 0; i < 8; ++i) EXPECT_GE(grid->itemAtPosition(i / 4, i % 4)->widget()->height(), 70);
}

TEST_F(ActivityTest, StartsWithTheSamplesAndAddsNewestFirst) {
    RecentActivityCard card;
    EXPECT_EQ(card.objectName(), "ra");
    EXPECT_EQ(card.styleSheet(), _card_style("ra"));
    EXPECT_EQ(card.maximumHeight(), 236);
    EXPECT_EQ(rows(card), (std::vector<std::vector<QString>>{
                              {"vscode", "Opened Visual Studio Code", "2 min ago"},
                              {"google", "Searched on Google", "5 min ago"},
                              {"note", "Created a note", "12 min ago"},
                              {"pdf", "Converted image to PDF", "18 min ago"}}));

    card.add("You: hello");
    EXPECT_EQ(rows(card)[0], (std::vector<QString>{"dot", "You: hello", "just now"}));
    EXPECT_EQ(rows(card)[3][1], "Created a note");

    // Cut at 34 characters (code points), with no ellipsis.
    const QString long_text = QString("🌸") + QString(39, 'x');
    card.add(long_text, "pdf");
    EXPECT_EQ(card._items[0].text, QString("🌸") + QString(33, 'x'));
    EXPECT_EQ(card._rows[0].text->text(), card._items[0].text);

    for (int i = 1; i <= 5; ++i) card.add(QString("item %1").arg(i));
    EXPECT_EQ(card._items.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(card._rows[size_t(i)].text->text(), QString("item %1").arg(5 - i));

    // Markup from the user or the model shows as it was written.
    card.add("<b>bold</b> & <img src=x>");
    EXPECT_EQ(card._rows[0].text->textFormat(), Qt::PlainText);
    EXPECT_EQ(card._rows[0].time->textFormat(), Qt::PlainText);
    EXPECT_EQ(card._rows[0].text->text(), "<b>bold</b> & <img src=x>");

    // The times age on the 30-second timer.
    clock.now += 125;
    const auto timers = card.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->interval(), 30000);
    EXPECT_FALSE(timers[0]->isActive());  // runs only while the card is shown
    card.show();
    EXPECT_TRUE(timers[0]->isActive());
    card.hide();
    EXPECT_EQ(card._rows[0].time->text(), "just now");
    card._render();
    EXPECT_EQ(card._rows[0].time->text(), "2 min ago");

    QSignalSpy spy(&card, &RecentActivityCard::sig_view_all);
    ASSERT_TRUE(link_of(card));
    link_of(card)->click();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ActivityTest, RelativeTimes) {
    const std::vector<std::pair<double, QString>> cases = {
        {0, "just now"},      {59, "just now"},    {59.999, "just now"}, {60, "1 min ago"},
        {3599, "59 min ago"}, {3600, "1 hr ago"},  {7199, "1 hr ago"},   {7200, "2 hr ago"},
        {172800, "48 hr ago"}, {-500, "just now"},
    };
    for (const auto& [age, text] : cases) EXPECT_EQ(RecentActivityCard::_ago(clock.now - age), text) << age;
}

TEST(ActivityIcons, EachKindPaintsItsPicture) {
    struct Case {
        QString kind;
        QPoint at;
        QColor colour;
    };
    const Case cases[] = {
        {"vscode", {29, 17}, QColor("#1F9CF0")}, {"vscode", {21, 17}, QColor(8, 8, 12)},
        {"note", {8, 6}, QColor("#CFCFD6")},     {"note", {16, 12}, QColor("#3A3A44")},
        {"pdf", {8, 8}, QColor("#F0263C")},      {"dot", {8, 17}, QColor(T.red)},
        {"Note", {8, 17}, QColor(T.red)},        {"", {8, 17}, QColor(T.red)},
    };
    for (const Case& c : cases) {
        const QColor got = icon_picture(c.kind).pixelColor(c.at);
        EXPECT_LE(std::abs(got.red() - c.colour.red()) + std::abs(got.green() - c.colour.green()) +
                      std::abs(got.blue() - c.colour.blue()),
                  24)
            << c.kind.toStdString() << " " << got.name().toStdString();
    }
    // The dot carries a white bullet in its middle; the note does not.
    const QImage dot = icon_picture("dot");
    int white = 0;
    for (int y = 10; y < 24; ++y)
        for (int x = 10; x < 24; ++x)
            if (dot.pixelColor(x, y).lightness() > 200) ++white;
    EXPECT_GT(white, 0);
    EXPECT_EQ(ActIcon("pdf").size(), QSize(34, 34));

    struct Text {
        QString kind, text;
        QColor pen;
        int points;
        int weight;
    };
    const Text texts[] = {
        {"google", "G", QColor("#4285F4"), 20, QFont::Bold},
        {"pdf", "PDF", QColor("#fff"), 6, QFont::Bold},
        {"dot", "\u2022", QColor("#fff"), 10, QFont::Normal},
    };
    for (const Text& t : texts) {
        ActIcon icon(t.kind);
        const auto drawn = skelda_test::TextRecorder::texts_of(icon);
        ASSERT_EQ(drawn.size(), 1u) << t.kind.toStdString();
        EXPECT_EQ(drawn[0].text, t.text);
        EXPECT_EQ(drawn[0].pen, t.pen);
        EXPECT_EQ(drawn[0].font.pointSize(), t.points);
        EXPECT_EQ(drawn[0].font.weight(), t.weight);
    }
    for (const char* kind : {"vscode", "note"}) {
        ActIcon icon(kind);
        EXPECT_TRUE(skelda_test::TextRecorder::texts_of(icon).empty()) << kind;
    }
}

namespace {

// Records each widget moved into another parent while it has a style sheet of its own: such a
// move styles it and all it holds anew.
class StyledMoves : public QObject {
public:
    std::vector<QString> moved;
    StyledMoves() { qApp->installEventFilter(this); }
    ~StyledMoves() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        // The orb styles itself in its own making, before it is given its place; a scroll area is
        // made out of its place on purpose (made in it, it keeps the plain style's bar width).
        if (e->type() == QEvent::ParentChange && w && !w->styleSheet().isEmpty() && !qobject_cast<Orb*>(w) &&
            !qobject_cast<QAbstractScrollArea*>(w))
            moved.push_back(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                            w->styleSheet().left(30));
        return false;
    }
};

}  // namespace

TEST(HomeParts, StyledWidgetsAreMadeInTheirPlace) {
    QWidget page;
    page.setStyleSheet(QStringLiteral("QWidget{color:#F4F3F6;}QLabel{background:transparent;}"));
    StyledMoves moves;
    new HeroPanel(&page);
    new QuickToolsCard(&page);
    new RecentActivityCard(&page);
    EXPECT_TRUE(moves.moved.empty()) << QStringList(moves.moved.begin(), moves.moved.end()).join(", ").toStdString();
}

TEST(BarParts, StyledWidgetsAreMadeInTheirPlace) {
    QWidget shell;
    shell.setStyleSheet(QStringLiteral("QWidget{color:#F4F3F6;}QLabel{background:transparent;}"));
    StyledMoves moves;
    new Sidebar(true, &shell);
    new HeaderBar(QStringLiteral("3.1"), {{QStringLiteral("3.1"), QStringLiteral("Gemini 3.1")}}, &shell);
    new InputBar(&shell);
    new ChipsRow(&shell);
    new StatusBar(&shell);
    EXPECT_TRUE(moves.moved.empty()) << QStringList(moves.moved.begin(), moves.moved.end()).join(", ").toStdString();
}
