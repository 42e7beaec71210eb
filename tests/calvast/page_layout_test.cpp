// The wrapping toolbar layout and how the studio page adapts to its width.
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include "calvast/flow_layout.h"
#include "calvast/wrap_button.h"
#include "page_fixture.h"
#include "skelda/segmented.h"

using namespace calvast;
using namespace calvast::test;

namespace {

struct Bench {
    QWidget host;
    FlowLayout* lay = new FlowLayout(nullptr, 8, 8);
    Bench() { host.setLayout(lay); }
    QWidget* add(int w, int h) {
        auto* c = new QWidget();
        c->setFixedSize(w, h);
        lay->addWidget(c);
        return c;
    }
};

}  // namespace

TEST(FlowRows, WrapsWhereTheNextItemWouldPassTheEdge) {
    Bench b;
    QWidget* a = b.add(100, 30);
    QWidget* c = b.add(100, 30);
    QWidget* d = b.add(100, 30);
    b.host.show();
    EXPECT_EQ(b.lay->_do(QRect(0, 0, 300, 0), false), 68);
    EXPECT_EQ(a->pos(), QPoint(0, 0));
    EXPECT_EQ(c->pos(), QPoint(108, 0));
    EXPECT_EQ(d->pos(), QPoint(0, 38));
    EXPECT_EQ(b.lay->heightForWidth(300), 68);
    EXPECT_EQ(b.lay->heightForWidth(316), 30);

    // A hidden item takes no room and keeps its place; the others close up.
    c->hide();
    const QPoint kept = c->pos();
    EXPECT_EQ(b.lay->_do(QRect(5, 7, 300, 0), false), 30);
    EXPECT_EQ(d->pos(), QPoint(113, 7));
    EXPECT_EQ(c->pos(), kept);
}

TEST(FlowRows, EdgesOfTheRow) {
    {
        Bench b;
        b.add(146, 30);
        QWidget* s = b.add(146, 30);
        b.host.show();
        EXPECT_EQ(b.lay->_do(QRect(0, 0, 300, 0), false), 30);
        EXPECT_EQ(s->pos(), QPoint(154, 0));  // ends exactly at 300: same row
    }
    {
        Bench b;
        QWidget* wide = b.add(500, 30);
        QWidget* next = b.add(50, 40);
        b.host.show();
        EXPECT_EQ(b.lay->_do(QRect(0, 0, 300, 0), false), 78);
        EXPECT_EQ(wide->pos(), QPoint(0, 0));
        EXPECT_EQ(next->pos(), QPoint(0, 38));
    }
    {
        Bench b;
        b.add(100, 30);
        b.add(100, 40);
        QWidget* low = b.add(200, 10);
        b.host.show();
        EXPECT_EQ(b.lay->_do(QRect(0, 0, 300, 0), false), 58);
        EXPECT_EQ(low->pos(), QPoint(0, 48));
        EXPECT_EQ(b.lay->minimumSize(), QSize(200, 40));
        EXPECT_EQ(b.lay->sizeHint(), QSize(200, 40));
    }
}

TEST(FlowRows, EmptyAndOutOfRange) {
    FlowLayout lay;
    EXPECT_EQ(lay.heightForWidth(300), 0);
    EXPECT_EQ(lay.minimumSize(), QSize(-1, -1));
    EXPECT_TRUE(lay.hasHeightForWidth());
    EXPECT_EQ(lay.expandingDirections(), Qt::Orientations());
    EXPECT_EQ(lay.itemAt(-1), nullptr);
    EXPECT_EQ(lay.itemAt(0), nullptr);
    EXPECT_EQ(lay.takeAt(0), nullptr);
    Bench b;
    b.add(10, 10)->hide();
    b.host.show();
    EXPECT_EQ(b.lay->heightForWidth(300), 0);
    EXPECT_EQ(b.lay->takeAt(1), nullptr);
    EXPECT_EQ(b.lay->count(), 1);
}

namespace {
class Width : public PageTest {};
}  // namespace

TEST_F(Width, LeftCardCompactToolbarAndAvatarColumn) {
    auto& p = page();
    // Inside the window's page stack the page's layout sets no minimum size.
    p.layout()->setSizeConstraint(QLayout::SetNoConstraint);
    p.show();
    const std::vector<std::tuple<int, bool, int, int>> cases = {
        // width, left card shown, its width, avatar column
        {819, false, 300, 140}, {820, true, 300, 140}, {999, true, 300, 140},
        {1000, true, 340, 140}, {1008, true, 340, 141}, {1200, true, 340, 168},
        {1357, true, 340, 189}, {1358, true, 340, 190}, {1600, true, 340, 190}};
    for (const auto& [w, shown, lw, gw] : cases) {
        SCOPED_TRACE(w);
        p.resize(w, 800);
        EXPECT_EQ(p._left_card->isVisible(), shown);
        EXPECT_EQ(p._left_card->width(), lw);
        EXPECT_EQ(p._gw, gw);
        // The narrow card shows New and Folder as icons, so each button row keeps to one line.
        for (auto [b, label] : {std::pair{p.btn_new, "  New"}, std::pair{p.b_site_dir, "  Folder"}}) {
            EXPECT_EQ(b->text(), lw == 300 ? "" : label);
            EXPECT_EQ(b->maximumWidth(), lw == 300 ? 46 : 16777215);
        }
    }

    // avail − used: 560 stays wide, 559 turns compact (left card hidden under 820).
    p.resize(724, 800);
    EXPECT_FALSE(p._compact);
    EXPECT_EQ(p.b_copy->text(), "  Copy");
    p.resize(723, 800);
    EXPECT_TRUE(p._compact);
    EXPECT_TRUE(p.dev_seg->isHidden());
    EXPECT_TRUE(p.fx_seg->isHidden());
    EXPECT_FALSE(p.b_more->isHidden());
    for (QPushButton* b : {p.b_copy, p.b_zip, p.b_dep}) {
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_EQ(b->maximumWidth(), 46);
    }
    EXPECT_EQ(p.b_zip->toolTip(), "Export");
    EXPECT_EQ(p.b_open->text(), "  Browser");

    // The menu picks a device and an effect; the switches show them once the toolbar is wide.
    QMenu* m = p.b_more->menu();
    ASSERT_TRUE(m);
    QStringList labels;
    for (QAction* a : m->actions()) labels << (a->isSeparator() ? "|" : a->text());
    EXPECT_EQ(labels, QStringList({"Desktop preview", "Tablet preview", "Phone preview", "|", "Smooth effects", "Full FX"}));
    m->actions()[2]->trigger();
    m->actions()[5]->trigger();
    EXPECT_EQ(p._device, "mobile");
    EXPECT_EQ(p.fx, "full");

    p.resize(1400, 800);
    EXPECT_FALSE(p._compact);
    EXPECT_FALSE(p.dev_seg->isHidden());
    EXPECT_TRUE(p.b_more->isHidden());
    EXPECT_EQ(p.b_copy->text(), "  Copy");
    EXPECT_EQ(p.b_copy->maximumWidth(), 16777215);
    EXPECT_EQ(p.dev_seg->_btns[2].second->styleSheet(), p.view_seg->_btns[0].second->styleSheet());  // "active"

    // After one toggle by hand the width rule no longer moves the card.
    p.b_panel->click();
    EXPECT_FALSE(p._left_card->isVisible());
    p.resize(1500, 800);
    EXPECT_FALSE(p._left_card->isVisible());
    p.b_panel->click();
    p.resize(700, 800);
    EXPECT_TRUE(p._left_card->isVisible());
    EXPECT_EQ(p._left_card->width(), 300);
}

TEST(WrapButtons, TextWrapsAndTheHeightFollowsTheWidth) {
    WrapButton b("A warm, cosy website for a neighbourhood coffee shop with menu, gallery && opening hours");
    b.setStyleSheet("QPushButton{padding:7px 10px;border:1px solid #333;}");
    b.ensurePolished();
    const int one = b.heightForWidth(2000);
    EXPECT_EQ(one, b.sizeHint().height());
    EXPECT_TRUE(b.hasHeightForWidth());
    EXPECT_GT(b.heightForWidth(240), one);
    EXPECT_GT(b.heightForWidth(120), b.heightForWidth(240));
    EXPECT_LT(b.minimumSizeHint().width(), 200);
    EXPECT_EQ(b.minimumSizeHint().height(), one);
    EXPECT_EQ(b.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}

TEST_F(Width, SwitchesHighlightWithoutAPreview) {
    auto& p = page();
    ASSERT_EQ(p.web, nullptr);
    p._set_device("tablet");
    EXPECT_EQ(p._device, "tablet");
    EXPECT_EQ(p.dev_seg->_btns[1].second->styleSheet(), p.view_seg->_btns[0].second->styleSheet());
    p._set_fx("full");
    EXPECT_EQ(p.fx, "full");
    p.view_seg->_btns[1].second->click();
    EXPECT_EQ(p.rstack->currentIndex(), 1);
    EXPECT_EQ(p.view_seg->_btns[1].second->styleSheet(), p.dev_seg->_btns[1].second->styleSheet());
}
