#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "helpers.h"
#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"

using namespace skelda;

TEST(Css3d, DefaultSheetIsExact) {
    const QString expect =
        "QPushButton{color:#EDEBF0;background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 rgba(255,255,255,0.14),"
        "stop:1 rgba(255,255,255,0.04));border:1px solid rgba(255,255,255,0.13);border-top:1px solid "
        "rgba(255,255,255,0.32);border-bottom:3px solid rgba(0,0,0,0.78);border-radius:10px;}"
        "QPushButton:hover{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 rgba(255,70,92,0.32),"
        "stop:1 rgba(255,255,255,0.07));}"
        "QPushButton:pressed{margin-top:2px;border-bottom:1px solid rgba(0,0,0,0.55);}"
        "QPushButton:focus{border:1px solid #FFFFFF;border-bottom:3px solid rgba(0,0,0,0.78);}";
    EXPECT_EQ(css3d(), expect);
    EXPECT_EQ(css3d("QPushButton", "whatever"), expect);
    EXPECT_FALSE(css3d().contains('\n'));
}

TEST(Css3d, KindsColoursFontAndExtra) {
    const QString p = css3d("#b", "primary", 20, F(600, 13), "", "padding:0 16px;");
    EXPECT_TRUE(p.startsWith("#b{" + F(600, 13) + "color:#FFFFFF;background:qlineargradient(x1:0,y1:0,x2:0,y2:1,"
                             "stop:0 #FF6E80,stop:0.5 #F2334C,stop:1 #C7132E);"));
    EXPECT_TRUE(p.contains("border-bottom:3px solid #6E0A1A;border-radius:20px;padding:0 16px;}#b:hover{"));
    EXPECT_TRUE(p.contains("stop:0 #FF8392,stop:0.5 #FF4560,stop:1 #D91A36"));
    EXPECT_TRUE(css3d("QPushButton", "danger").contains("{color:#FF8A98;"));
    EXPECT_TRUE(css3d("QPushButton", "danger", 10, "", "#FFFFFF").contains("{color:#FFFFFF;"));
    const QString a = css3d("QPushButton", "active");
    EXPECT_TRUE(a.contains("stop:0 rgba(255,70,92,0.60),stop:1 rgba(150,14,34,0.50)"));
    EXPECT_FALSE(a.contains("stop:0.5"));
}

TEST(Lift, ReplacesShadowAndGlowCentres) {
    QWidget w;
    lift(&w, 10, 3, 150);
    QPointer<QGraphicsEffect> first = w.graphicsEffect();
    lift(&w, 16, 4, 170, T.red);
    auto* fx = qobject_cast<QGraphicsDropShadowEffect*>(w.graphicsEffect());
    ASSERT_TRUE(fx);
    EXPECT_TRUE(first.isNull());  // the first one was freed
    EXPECT_EQ(fx->blurRadius(), 16);
    EXPECT_EQ(fx->offset(), QPointF(0, 4));
    EXPECT_EQ(fx->color(), QColor(255, 46, 67, 170));
    _glow(&w);
    fx = qobject_cast<QGraphicsDropShadowEffect*>(w.graphicsEffect());
    EXPECT_EQ(fx->offset(), QPointF(0, 0));
    EXPECT_EQ(fx->blurRadius(), 28);
    EXPECT_EQ(fx->color(), QColor(255, 46, 67, 150));
}

TEST(Cards, NamesCountUpAndTitleRowFollowsTitle) {
    auto [c1, l1] = make_card();
    auto [c2, l2] = make_card("", "home", new QLabel("r"));
    const int n1 = c1->objectName().mid(4).toInt();
    EXPECT_TRUE(c1->objectName().startsWith("card"));
    EXPECT_EQ(c2->objectName(), "card" + QString::number(n1 + 1));
    EXPECT_EQ(c1->styleSheet(), "#" + c1->objectName() +
                                    "{background:rgba(18,15,22,0.92);border:1px solid rgba(255,255,255,0.08);"
                                    "border-radius:14px;}");
    EXPECT_EQ(l1->count(), 0);
    EXPECT_EQ(l2->count(), 0);
    EXPECT_EQ(c1->parent(), nullptr);
    int left, top, right, bottom;
    l1->getContentsMargins(&left, &top, &right, &bottom);
    EXPECT_EQ(QList<int>({left, top, right, bottom}), QList<int>({18, 14, 18, 16}));

    auto* extra = new QPushButton("x");
    auto [c3, l3] = make_card("Stats", "home", extra);
    ASSERT_EQ(l3->count(), 1);
    auto* row = qobject_cast<QHBoxLayout*>(l3->itemAt(0)->layout());
    ASSERT_TRUE(row);
    ASSERT_EQ(row->count(), 4);  // icon, title, stretch, right widget
    EXPECT_EQ(qobject_cast<QLabel*>(row->itemAt(1)->widget())->text(), "Stats");
    EXPECT_EQ(row->itemAt(3)->widget(), extra);
    auto [c4, l4] = make_card("Plain");
    auto* row4 = qobject_cast<QHBoxLayout*>(l4->itemAt(0)->layout());
    EXPECT_EQ(row4->count(), 2);  // title and stretch
    for (QFrame* c : {c1, c2, c3, c4}) delete c;
}

TEST(Pill, RadiusIconAndShadowByKind) {
    struct Case { int h; int r; };
    for (Case c : {Case{40, 14}, Case{24, 12}, Case{29, 14}}) {
        std::unique_ptr<QPushButton> b(pill("Go", QString(), "ghost", c.h));
        EXPECT_EQ(b->height(), c.h);
        EXPECT_TRUE(b->styleSheet().contains(QString("border-radius:%1px;").arg(c.r))) << c.h;
    }
    std::unique_ptr<QPushButton> a(pill("Go", "send", "active"));
    EXPECT_EQ(a->text(), "  Go");
    EXPECT_TRUE(a->styleSheet().startsWith("QPushButton{" + F(600, 13)));
    EXPECT_TRUE(skelda_test::same_icon(a->icon(), "send", "#D9D6DE", 18, 1.6));
    EXPECT_FALSE(skelda_test::same_icon(a->icon(), "send", "#FFFFFF", 18, 1.6));
    std::unique_ptr<QPushButton> g(pill("Go"));
    EXPECT_EQ(g->text(), "Go");
    EXPECT_TRUE(g->styleSheet().startsWith("QPushButton{" + F(500, 13)));
    auto* gfx = qobject_cast<QGraphicsDropShadowEffect*>(g->graphicsEffect());
    EXPECT_EQ(gfx->color(), QColor(0, 0, 0, 160));
    std::unique_ptr<QPushButton> p(pill("Save", "check", "primary", 44));
    auto* pfx = qobject_cast<QGraphicsDropShadowEffect*>(p->graphicsEffect());
    EXPECT_EQ(pfx->color(), QColor(255, 46, 67, 170));
    EXPECT_EQ(pfx->blurRadius(), 16);
    EXPECT_THROW(pill("x", "no-such-icon"), std::out_of_range);
}

TEST(Slider, SheetIsExact) {
    EXPECT_EQ(SLIDER_CSS,
              "QSlider::groove:horizontal{height:6px;background:rgba(255,255,255,0.10);border-radius:3px;}\n    "
              "QSlider::sub-page:horizontal{background:#FF2E43;border-radius:3px;}\n    "
              "QSlider::handle:horizontal{width:18px;height:18px;margin:-6px 0;border-radius:9px;background:#fff;"
              "border:2px solid #FF2E43;}");
}
