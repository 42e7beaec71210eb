#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "skelda/skelda.h"
#include "zuvo_test/both_ways.h"
#include "zuvo_test/temp_home.h"

// Every frame again with nothing kept (ZUVO_NO_KEPT=1): the same pixels.
ZUVO_TEST_PAINT_BOTH_WAYS();

using namespace skelda;

namespace {

struct Rgb {
    int r, g, b;
};
Rgb at(const QImage& img, QWidget* root, QWidget* w, QPointF p) {
    const QPoint q = w->mapTo(root, p.toPoint());
    const QColor c = img.pixelColor(q);
    return {c.red(), c.green(), c.blue()};
}
bool near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
std::string str(Rgb c) { return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")"; }

QLabel* caption(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color:" + T.muted + ";" + F(500, 12));
    return l;
}

}  // namespace

class Gallery : public zuvo::test::HomeTest {};

TEST_F(Gallery, PaintsEveryWidgetInItsMainStates) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();

    QWidget root;
    root.setObjectName("gallery");
    root.setStyleSheet("#gallery{background:" + T.bg + ";}QLabel{color:" + T.text + ";}");
    root.setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QHBoxLayout(&root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* sidebar = new Sidebar;
    sidebar->set_active("chat");
    sidebar->update_hexaloom_status(true, "portfolio site");
    outer->addWidget(sidebar);

    auto* col = new QVBoxLayout;
    col->setContentsMargins(16, 0, 16, 0);
    col->setSpacing(12);
    outer->addLayout(col, 1);

    auto* header = new HeaderBar("3.1", {{"3.1", "Gemini 3.1"}});
    col->addWidget(header);

    // Orbs in every state that looks different.
    const QStringList states = {"listening", "speaking", "thinking", "muted", "standby", "error", "screenshare"};
    auto* orbs = new QHBoxLayout;
    std::vector<Orb*> orb_list;
    for (const QString& s : states) {
        auto* box = new QVBoxLayout;
        auto* o = new Orb(150);
        o->setFixedSize(150, 150);
        o->set_state(s);
        o->set_energy(s == "speaking" ? 60 : 0);
        box->addWidget(o);
        box->addWidget(caption(s), 0, Qt::AlignHCenter);
        orbs->addLayout(box);
        orb_list.push_back(o);
    }
    col->addLayout(orbs);

    // Mode bars, segmented control, pills of every kind, a slider.
    auto* row = new QHBoxLayout;
    auto* modes = new ModeBar;
    modes->set_mode("wake");
    row->addWidget(modes);
    auto* modes4 = new ModeBar(4);
    row->addWidget(modes4);
    col->addLayout(row);
    auto* row2 = new QHBoxLayout;
    auto* seg = new Segmented({{"female", "Female"}, {"male", "Male"}, {"auto", "Auto & more"}}, "male");
    row2->addWidget(seg);
    QPushButton* pills[4];
    const char* kinds[] = {"primary", "active", "danger", "ghost"};
    const char* icons[] = {"send", "check", "trash", "gear"};
    for (int i = 0; i < 4; ++i) {
        pills[i] = pill(QString(kinds[i]).toUpper(), icons[i], kinds[i], 44);
        row2->addWidget(pills[i]);
    }
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setStyleSheet(SLIDER_CSS);
    slider->setRange(0, 100);
    slider->setValue(60);
    slider->setFixedWidth(160);
    row2->addWidget(slider);
    col->addLayout(row2);

    // Cards with and without a title, and the icon registry.
    auto* row3 = new QHBoxLayout;
    auto [card, clay] = make_card("Quick Tools", "bolt", pill("All", "chevron_right", "ghost", 30));
    auto* icons_grid = new QGridLayout;
    const QStringList names = icon_names();
    for (int i = 0; i < names.size(); ++i) {
        auto* l = new QLabel;
        l->setPixmap(svg_pixmap(names[i], i % 5 == 0 ? T.red : "#EDEBF0", 22));
        l->setToolTip(names[i]);
        icons_grid->addWidget(l, i / 20, i % 20);
    }
    clay->addLayout(icons_grid);
    row3->addWidget(card, 1);
    auto [card2, clay2] = make_card();
    auto* emoji = new QLabel("✅ Key sahi hai 🌸  ⚠️ Dhyan do  ❌ Galat");
    emoji->setStyleSheet("color:#fff;" + F(500, 15));
    clay2->addWidget(emoji);
    row3->addWidget(card2);
    col->addLayout(row3);

    auto* chips = new ChipsRow;
    col->addWidget(chips);
    auto* input = new InputBar;
    col->addWidget(input);
    auto* input_off = new InputBar;
    input_off->set_mic_on(false);
    input_off->edit->setText("Kal ka weather batao");
    col->addWidget(input_off);

    // Status bars: listening, standby, a flash.
    auto* sb_listen = new StatusBar;
    sb_listen->set_status("listening", "");
    sb_listen->set_energy(80);
    auto* sb_standby = new StatusBar;
    sb_standby->set_status("standby", "");
    auto* sb_flash = new StatusBar;
    sb_flash->flash("✅ Settings saved", 600000);
    col->addWidget(sb_listen);
    col->addWidget(sb_standby);
    col->addWidget(sb_flash);

    root.resize(1560, 1180);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QApplication::processEvents();

    for (Orb* o : orb_list) o->_t = 0;
    sb_listen->wave->_t = 0;
    sb_standby->wave->_t = 0;
    const QImage img = root.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QString dir = QCoreApplication::applicationDirPath() + "/../artifacts";
    QDir().mkpath(dir);
    ASSERT_TRUE(img.save(dir + "/skelda_gallery.png"));

    // The key dialog on its own picture.
    ApiKeySetupDialog dlg(nullptr, "AIzaSyExampleKeyShownMasked1234");
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.edit->setText("AIzaSyExampleKeyShownMasked1234");
    dlg._show_result(true, "✓ Key sahi hai  (gemini-2.5-flash)");
    QApplication::processEvents();
    const QImage dimg = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(dimg.save(dir + "/skelda_key_dialog.png"));

    // Orb arcs: at _t = 0 the first arc covers the top of the ring (20° to 160°).
    std::map<QString, Rgb> arc;
    for (size_t i = 0; i < orb_list.size(); ++i) {
        Orb* o = orb_list[i];
        const double s = std::min(o->width(), o->height());
        const double r = 0.8 * (s / 2 - 4);
        arc[states[int(i)]] = at(img, &root, o, QPointF(o->width() / 2.0, o->height() / 2.0 - r));
    }
    for (const char* s : {"listening", "speaking", "thinking", "screenshare"})
        EXPECT_TRUE(near(arc[s], {255, 46, 67}, 12)) << s << " " << str(arc[s]);
    // Muted is the one grey state, drawn at half strength.
    const Rgb m = arc["muted"];
    EXPECT_LE(std::abs(m.r - m.g), 3) << str(m);
    EXPECT_GT(m.b, m.r) << str(m);
    EXPECT_GT(m.r, 60) << str(m);
    EXPECT_LT(m.r, 131) << str(m);
    for (const char* s : {"standby", "error"}) {
        const Rgb c = arc[s];
        EXPECT_GT(c.r, 120) << s << str(c);
        EXPECT_LT(c.r, 235) << s << str(c);  // half strength, not the full red
        EXPECT_LT(c.g, 60) << s << str(c);
    }
    // The orb's middle level bar is red, with background between it and the next ring.
    {
        Orb* o = orb_list[0];
        const QRectF mid = o->bar_rects()[7];
        const Rgb c = at(img, &root, o, mid.center());
        EXPECT_GT(c.r, 200) << str(c);
    }

    // Waveform bars and gaps.
    for (StatusBar* sb : {sb_listen, sb_standby}) {
        Waveform* w = sb->wave;
        const std::vector<double> hs = w->bar_heights();
        const Rgb bg = at(img, &root, w, QPointF(1, 1));
        for (int i = 0; i < 9; ++i) {
            const Rgb bar = at(img, &root, w, QPointF(3 + 5 * i, 14));
            EXPECT_TRUE(near(bar, {255, 46, 67}, 20)) << "bar " << i << " " << str(bar);
            if (i < 8) {
                const Rgb gap = at(img, &root, w, QPointF(6 + 5 * i, 14));
                EXPECT_TRUE(near(gap, bg, 6)) << "gap " << i << " " << str(gap);
            }
            if (hs[size_t(i)] < 20) {
                const Rgb above = at(img, &root, w, QPointF(3 + 5 * i, 1));
                EXPECT_TRUE(near(above, bg, 6)) << "above bar " << i;
            }
        }
    }

    // Status texts: red while listening, muted on standby, white while flashing.
    auto text_colour = [&](QLabel* l) {
        // The brightest pixel of the label is its text colour.
        Rgb best{0, 0, 0};
        const QPoint o = l->mapTo(&root, QPoint(0, 0));
        for (int y = 0; y < l->height(); ++y)
            for (int x = 0; x < std::min(l->width(), 200); ++x) {
                const QColor c = img.pixelColor(o.x() + x, o.y() + y);
                if (c.red() + c.green() + c.blue() > best.r + best.g + best.b) best = {c.red(), c.green(), c.blue()};
            }
        return best;
    };
    EXPECT_TRUE(near(text_colour(sb_listen->label), {255, 46, 67}, 20)) << str(text_colour(sb_listen->label));
    EXPECT_TRUE(near(text_colour(sb_standby->label), {0x9C, 0x99, 0xA4}, 20)) << str(text_colour(sb_standby->label));
    EXPECT_TRUE(near(text_colour(sb_flash->label), {255, 255, 255}, 10));

    // Button faces: primary is bright red, active a red wash, ghost a faint light wash, danger dark red.
    auto face = [&](QWidget* b) { return at(img, &root, b, QPointF(6, b->height() / 2.0)); };
    const Rgb bg = at(img, &root, chips, QPointF(2, 2));
    const Rgb primary = face(pills[0]), active = face(pills[1]), danger = face(pills[2]), ghost = face(pills[3]);
    EXPECT_GT(primary.r, 200) << str(primary);
    EXPECT_LT(primary.g, 90) << str(primary);
    EXPECT_GT(active.r, 100) << str(active);
    EXPECT_GT(active.r, active.g + 60) << str(active);
    EXPECT_GT(danger.r, danger.g + 20) << str(danger);
    EXPECT_LT(danger.r, active.r) << str(danger);
    EXPECT_GT(ghost.r, bg.r + 5) << str(ghost) << str(bg);
    EXPECT_LT(std::abs(ghost.r - ghost.g), 12) << str(ghost);
    // Chips are ghost pills.
    QPushButton* chip = chips->findChildren<QPushButton*>().first();
    const Rgb chip_face = face(chip);
    EXPECT_GT(chip_face.r, bg.r + 5) << str(chip_face);
    EXPECT_LT(std::abs(chip_face.r - chip_face.g), 12) << str(chip_face);
    // The chosen segment and the active nav button have the red face, the others not.
    const Rgb seg_on = face(seg->_btns[1].second), seg_off = face(seg->_btns[0].second);
    EXPECT_GT(seg_on.r, seg_on.g + 60) << str(seg_on);
    EXPECT_LT(std::abs(seg_off.r - seg_off.g), 12) << str(seg_off);
    const Rgb nav_on = face(sidebar->button("chat")), nav_off = face(sidebar->button("home"));
    EXPECT_GT(nav_on.r, nav_on.g + 60) << str(nav_on);
    EXPECT_LT(std::abs(nav_off.r - nav_off.g), 12) << str(nav_off);
    // The online dot is green.
    EXPECT_GT(text_colour(header->_dot).g, 180);
}

TEST_F(Gallery, PageBackdropShowsAvatarGlowAndFade) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    PageBase page("Settings", "Sab kuch yahan badlo", "gear");
    auto [card, lay] = make_card("Voice", "mic");
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setStyleSheet(SLIDER_CSS);
    slider->setValue(40);
    lay->addWidget(slider);
    page.body->addWidget(card);
    page.body->addStretch();
    page.resize(1000, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::processEvents();
    ASSERT_EQ(page._gw, 260);
    const QImage img = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = QCoreApplication::applicationDirPath() + "/../artifacts";
    QDir().mkpath(dir);
    ASSERT_TRUE(img.save(dir + "/skelda_page.png"));

    auto px = [&img](int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return Rgb{c.red(), c.green(), c.blue()};
    };
    // Plain background right of the column, beyond the glow's reach.
    EXPECT_TRUE(near(px(990, 590), {7, 6, 10}, 1)) << str(px(990, 590));
    // The fade ends in the background colour just past the column.
    EXPECT_TRUE(near(px(268, 300), {7, 6, 10}, 3)) << str(px(268, 300));
    // The avatar stands in the column: its red headset and dark clothes differ from the plain ground.
    int differing = 0;
    for (int y = 0; y < 600; y += 10)
        for (int x = 0; x < 140; x += 10)
            if (!near(px(x, y), {7, 6, 10}, 12)) ++differing;
    EXPECT_GT(differing, 100);

    // Without an avatar the glow still shows at the column's foot, in its literal red.
    PageBase bare("Bare");
    bare._girl.clear();
    bare.resize(1000, 600);
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    const QImage b = bare.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor glow = b.pixelColor(130, 480);
    EXPECT_GT(glow.red(), 50);
    EXPECT_GT(glow.red(), 3 * glow.green());
    EXPECT_TRUE(near(Rgb{b.pixelColor(990, 590).red(), b.pixelColor(990, 590).green(), b.pixelColor(990, 590).blue()},
                     {7, 6, 10}, 1));
}
