// The animated home widgets at fixed phases, against frames painted before their static layers
// were cached; and a hidden page's animation, which stands still and goes on from where it was.
#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "skelda/home_hero.h"
#include "skelda/orb.h"
#include "skelda/paint_cache.h"
#include "skelda/status_bar.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo_test/both_ways.h"
#include "zuvo_test/frames.h"

// Every frame again with nothing kept (ZUVO_NO_KEPT=1): the same pixels.
ZUVO_TEST_PAINT_BOTH_WAYS();

using namespace skelda;
using zuvo::test::expect_frame;
using zuvo::test::max_channel_diff;

namespace {

const QString kDir = QStringLiteral(SKELDA_FRAMES);

struct Phase {
    const char* state;
    double energy;  // 0..1, as the widgets keep it
    double t;
};

const Phase kOrbPhases[] = {
    {"listening", 0.0, 0.0}, {"listening", 0.5, 1.37}, {"speaking", 0.9, 2.71}, {"thinking", 0.2, 0.52},
    {"muted", 0.0, 3.3},     {"idle", 0.0, 7.9},       {"error", 0.0, 12.04},  {"screenshare", 1.0, 5.5},
};

const Phase kHeroPhases[] = {{"idle", 0.0, 0.3}, {"listening", 0.4, 1.1}, {"speaking", 1.0, 2.0}};

QImage grab(QWidget& w) { return w.grab().toImage(); }

// The stock drop shadow a kept one is compared with.
void give_stock_shadow(QWidget* w, const char* colour, int alpha, double blur, double dy) {
    auto* fx = new QGraphicsDropShadowEffect;
    QColor c(colour);
    c.setAlpha(alpha);
    fx->setColor(c);
    fx->setBlurRadius(blur);
    fx->setOffset(0, dy);
    w->setGraphicsEffect(fx);
}

}  // namespace

TEST(Frames, TheStateOrbPaintsEachPhaseAsBefore) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    for (const int size : {190, 120}) {
        Orb orb(size);
        orb.resize(size, size);
        int i = 0;
        for (const Phase& ph : kOrbPhases) {
            orb.set_state(ph.state);
            orb._e = ph.energy;
            orb._t = ph.t;
            expect_frame(grab(orb), kDir, QStringLiteral("orb_%1_%2").arg(size).arg(i++));
        }
    }
}

// The orb's kept arc strokes lay down what the painter rasterises: painted into a window-like
// buffer at a whole-pixel offset over a busy backdrop, every phase matches the orb that
// rasterises each arc (also after a state change and over many ticks in a row); a slow state,
// whose starts hardly come round again, keeps none.
TEST(Frames, TheOrbsKeptArcsPaintAsRasterised) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    auto backdrop = [](QImage::Format format) {
        QImage img(800, 520, format);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * 7 + y) % 256, (x ^ y) % 256, (y * 3) % 256));
        return img;
    };
    const QImage under32 = backdrop(QImage::Format_RGB32), underpm = backdrop(QImage::Format_ARGB32_Premultiplied);
    for (const int size : {190, 142, 120}) {
        Orb kept(size), drawn(size);
        kept.resize(size, size);
        drawn.resize(size, size);
        drawn.keep_arcs = false;
        std::vector<Phase> phases(std::begin(kOrbPhases), std::end(kOrbPhases));
        // Ticks in a row, and the same starts whole turns later (a turn is 9 at this speed), drawn
        // from the strokes kept on the first.
        for (const double turns : {0.0, 1.0, 3.0, -2.0})
            for (int i = 0; i < 24; ++i) phases.push_back({"listening", 0.1, 2.0 + 0.04 * i + 9.0 * turns});
        int n = 0;
        for (const Phase& ph : phases) {
            for (Orb* o : {&kept, &drawn}) {
                o->set_state(ph.state);
                o->_e = ph.energy;
                o->_t = ph.t;
            }
            for (const QPoint at : {QPoint(0, 0), QPoint(557, 75), QPoint(13, 301)}) {
                for (const QImage* under : {&under32, &underpm}) {
                    QImage a = *under, b = *under;
                    kept.render(&a, at);
                    drawn.render(&b, at);
                    const QRect orb(at, QSize(size, size));
                    ASSERT_EQ(max_channel_diff(a.copy(orb), b.copy(orb)), 0) << size << " phase " << n << " at " << at.x();
                    ASSERT_TRUE(a == b) << size << " phase " << n << " at " << at.x();
                }
            }
            ++n;
        }
        if (paint_cache::keeps()) {
            EXPECT_GT(kept.kept_arcs(), 9) << size;
        } else {
            EXPECT_EQ(kept.kept_arcs(), 0) << size;  // nothing kept with ZUVO_NO_KEPT=1
        }
        EXPECT_EQ(drawn.kept_arcs(), 0);
        if (paint_cache::keeps() && size == 190) {
            // A busy session, the quick states' turns one after another: the strokes stay within
            // their bound, the least recently used going first, and a turn of listening painted
            // again just after is laid down whole from what was kept.
            QImage a = under32;
            auto turn = [&](const char* state, int frames, double from) {
                kept.set_state(state);
                kept._t = from;
                for (int i = 0; i < frames; ++i) {
                    kept._t += 0.04;
                    kept.render(&a, QPoint(5, 5));
                }
            };
            turn("thinking", 375, 40.0);
            turn("speaking", 125, 60.0);
            EXPECT_EQ(kept.kept_arcs(), paint_cache::ArcStrokes::BOUND);
            turn("listening", 225, 80.0);
            const int made = kept.made_arcs();
            turn("listening", 225, 80.0);
            EXPECT_EQ(kept.made_arcs(), made);
            EXPECT_EQ(kept.kept_arcs(), paint_cache::ArcStrokes::BOUND);
        }
        // A slow state's starts hardly come round again: it keeps none.
        kept.set_state("idle");
        QImage a = under32;
        kept.render(&a, QPoint(5, 5));
        EXPECT_EQ(kept.kept_arcs(), 0) << size;
    }
}

TEST(Frames, TheHeroPaintsEachPhaseAsBefore) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    HeroPanel hero;
    hero.resize(760, 470);
    int i = 0;
    for (const Phase& ph : kHeroPhases) {
        hero.set_state(ph.state);
        hero._energy = ph.energy;
        hero.orb->_e = ph.energy;
        hero._t = ph.t;
        hero.orb->_t = 2 * ph.t;
        expect_frame(grab(hero), kDir, QStringLiteral("hero_%1").arg(i++));
    }
    EXPECT_TRUE(hero.orb->opaque_over_parent());  // its frames repaint nothing beneath
}

// What the ticks leave on screen, the orb painting what lies beneath from its picture, is what the
// window shows when it paints beneath a see-through orb; also after a label beneath it changed.
TEST(Frames, TheHeroOnScreenMatchesAWholeRepaint) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    HeroPanel hero;
    hero.resize(760, 470);
    hero.set_state("listening");
    hero.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hero));
    QScreen* screen = QGuiApplication::primaryScreen();
    auto settle_and_compare = [&](const char* what) {
        QTest::qWait(60);
        const QImage ticked = screen->grabWindow(hero.winId()).toImage();
        hero.orb->set_opaque_over_parent(false);  // the window paints what lies beneath
        hero.repaint();
        QApplication::processEvents();
        // Within one: the labels are laid down from their kept picture on the glow's ticks.
        EXPECT_LE(max_channel_diff(ticked, screen->grabWindow(hero.winId()).toImage()), 1) << what;
        hero.orb->set_opaque_over_parent(true);
    };
    QTest::qWait(500);
    for (QTimer* t : hero.findChildren<QTimer*>()) t->stop();
    settle_and_compare("after the ticks");
    EXPECT_TRUE(hero.orb->opaque_over_parent());

    // A label reaching under the orb, below it.
    auto* tag = new QLabel("Listening", &hero);
    tag->setStyleSheet("color:#fff;background:#334;font-size:20px;");
    tag->setGeometry(hero.orb->x() - 40, hero.orb->y() + 30, hero.orb->width(), 40);
    tag->stackUnder(hero.orb);
    tag->show();
    hero.orb->_tick();
    settle_and_compare("with a label beneath");
    QTest::qWait(60);
    hero.orb->_tick();  // the label changes in a pass of the orb's own
    tag->setText("Speaking, loud");
    tag->setStyleSheet("color:#ff0;background:#533;font-size:22px;");
    settle_and_compare("after the label beneath changed");
    EXPECT_TRUE(hero.orb->opaque_over_parent());
}

// A hidden page paints, when shown again, the frame it showed when it was hidden; the next tick
// moves it on.
TEST(Frames, AHiddenPageStandsStillAndGoesOnFromItsFrame) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    QStackedWidget pages;
    auto* hero = new HeroPanel;
    auto* other = new QWidget;
    pages.addWidget(hero);
    pages.addWidget(other);
    pages.resize(760, 470);
    hero->set_state("listening");
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    QTest::qWait(200);  // a few ticks of both animations
    const QList<QTimer*> timers = hero->findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 2);  // the hero's and the orb's

    pages.setCurrentWidget(other);
    QApplication::processEvents();
    for (QTimer* t : timers) EXPECT_FALSE(t->isActive());
    const QImage before = grab(*hero);
    const double hero_t = hero->_t, orb_t = hero->orb->_t;
    QTest::qWait(300);
    pages.setCurrentWidget(hero);
    QApplication::processEvents();
    for (QTimer* t : timers) EXPECT_TRUE(t->isActive());
    EXPECT_EQ(hero->_t, hero_t);
    EXPECT_EQ(hero->orb->_t, orb_t);
    EXPECT_EQ(max_channel_diff(grab(*hero), before), 0);
    hero->orb->_tick();
    EXPECT_GT(max_channel_diff(grab(*hero), before), 1);
}

// A kept shadow paints what the stock one paints, the first time, from its kept blur, and after
// its widget changed.
TEST(Frames, AKeptShadowPaintsAsTheStockOne) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    auto make = [](bool stock, QPushButton*& b) {
        auto* root = new QWidget;
        root->setStyleSheet("background:#2a1020;");
        root->resize(220, 110);
        b = new QPushButton("Chat with me", root);
        b->setGeometry(30, 30, 150, 42);
        lift(b, 12, 4, 160);
        if (stock) give_stock_shadow(b, "#000000", 160, 12, 4);
        return std::unique_ptr<QWidget>(root);
    };
    QPushButton *kb = nullptr, *sb = nullptr;
    const auto kept = make(false, kb), stock = make(true, sb);
    const QImage first = kept->grab().toImage();
    EXPECT_EQ(max_channel_diff(first, stock->grab().toImage()), 0);
    EXPECT_NE(first.pixel(105, 76), first.pixel(105, 105));  // the shadow under the button
    kept->setStyleSheet("background:#102a20;");  // only what lies beneath changes
    stock->setStyleSheet("background:#102a20;");
    EXPECT_EQ(max_channel_diff(kept->grab().toImage(), stock->grab().toImage()), 0);
    kb->setText("Control your PC");
    sb->setText("Control your PC");
    EXPECT_EQ(max_channel_diff(kept->grab().toImage(), stock->grab().toImage()), 0);
}

// The shadows a start blurred are read back at the next start from the cache folder and paint
// as the stock ones; a damaged, foreign or cut-short file, or a widget that looks otherwise, is
// blurred again (and the file written anew).
TEST(Frames, AKeptShadowIsReadBackAtTheNextStartAndPaintsAsTheStockOne) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    QTemporaryDir cache;
    const QByteArray old_cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString file = cache.path() + "/zuvo/shadows/kept.bin";
    struct Look {
        const char* colour;
        int alpha;
        double blur, dy;
    };
    const Look looks[] = {{"#000000", 160, 12, 4}, {"#FF2E43", 140, 30, 0}};
    auto make = [&](bool stock, const QString& text) {
        auto root = std::make_unique<QWidget>();
        root->setStyleSheet("background:#2a1020;");
        root->resize(440, 130);
        int x = 30;
        for (const Look& look : looks) {
            auto* b = new QPushButton(text, root.get());
            b->setGeometry(x, 40, 150, 42);
            x += 220;
            lift(b, look.blur, look.dy, look.alpha, look.colour);
            if (stock) give_stock_shadow(b, look.colour, look.alpha, look.blur, look.dy);
        }
        return root;
    };
    const QImage want = make(true, "Chat with me")->grab().toImage();
    // A start: painted, then its posted work done.
    auto start = [&](const QString& text) {
        shadow_book_restart();
        const ShadowBookCounts before = shadow_book_counts();
        const QImage got = make(false, text)->grab().toImage();
        QCoreApplication::processEvents();
        const ShadowBookCounts after = shadow_book_counts();
        return std::make_tuple(got, after.blurred - before.blurred, after.read - before.read);
    };
    auto expect_start = [&](const char* what, int blurred, int read, const QString& text = "Chat with me",
                            const QImage* as = nullptr) {
        const auto [got, b, r] = start(text);
        EXPECT_EQ(max_channel_diff(got, as ? *as : want), 0) << what;
        EXPECT_EQ(b, blurred) << what;
        EXPECT_EQ(r, read) << what;
        EXPECT_TRUE(QFile::exists(file)) << what;
    };
    if (!paint_cache::keeps()) {
        // Painted plainly: the stock effect, nothing blurred or read by the kit, no file.
        const auto [got, b, r] = start("Chat with me");
        EXPECT_EQ(max_channel_diff(got, want), 0);
        EXPECT_EQ(b + r, 0);
        EXPECT_FALSE(QFile::exists(file));
        qputenv("XDG_CACHE_HOME", old_cache);
        return;
    }
    expect_start("the first start", 2, 0);
    expect_start("the next start", 0, 2);
    expect_start("and the one after", 0, 2);
    // Read ahead on a thread of its own at the start: the same shadows, none blurred; a damaged
    // file read ahead is refused as when it is read at the first look.
    auto ahead_start = [&](const char* what, int blurred, int read) {
        shadow_book_restart();
        read_shadows_ahead();
        const ShadowBookCounts before = shadow_book_counts();
        const QImage got = make(false, "Chat with me")->grab().toImage();
        QCoreApplication::processEvents();
        const ShadowBookCounts after = shadow_book_counts();
        EXPECT_EQ(max_channel_diff(got, want), 0) << what;
        EXPECT_EQ(after.blurred - before.blurred, blurred) << what;
        EXPECT_EQ(after.read - before.read, read) << what;
    };
    ahead_start("read ahead", 0, 2);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x33);
        f.seek(0);
        f.write(bytes);
    }
    ahead_start("a damaged file read ahead", 2, 0);
    expect_start("after the damaged file read ahead was written anew", 0, 2);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const QByteArray good = bytes;
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
    f.seek(0);
    f.write(bytes);
    f.close();
    expect_start("a damaged file", 2, 0);
    expect_start("after the damaged file was written anew", 0, 2);
    for (const QByteArray& other :
         {QByteArray("not a kept shadow at all"), good.left(good.size() - 9), QByteArray(), good.left(12) + good}) {
        QFile o(file);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly | QIODevice::Truncate));
        o.write(other);
        o.close();
        expect_start("a foreign or cut-short file", 2, 0);
    }
    // A widget that looks otherwise since: its own shadow, as the stock one draws it.
    const QImage other = make(true, "Control your PC")->grab().toImage();
    expect_start("a changed widget", 2, 0, "Control your PC", &other);
    expect_start("the changed widget's next start", 0, 2, "Control your PC", &other);
    expect_start("the first look again", 2, 0);
    shadow_book_restart();
    qputenv("XDG_CACHE_HOME", old_cache);
}

// The status bar's waveform paints the bar's own backdrop itself: the same pixels as when the bar
// paints beneath a see-through waveform.
TEST(Frames, TheStatusWaveformOverItsBackdropPaintsAsSeeThrough) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    StatusBar bar;
    bar.resize(900, 56);
    ASSERT_TRUE(bar.wave->testAttribute(Qt::WA_OpaquePaintEvent));
    for (const double t : {0.0, 1.05, 2.8}) {
        bar.wave->_t = t;
        const QImage opaque = grab(bar);
        bar.wave->set_backdrop(QColor());
        EXPECT_EQ(max_channel_diff(opaque, grab(bar)), 0) << t;
        bar.wave->set_backdrop(QColor(0x09, 0x08, 0x0C));
    }
}

// On screen, a repaint of only what lies around a widget with a kept shadow (a label beside it
// changes) shows what the stock shadow shows: a dark drop shadow and a wide coloured glow, whose
// pixels are kept one byte each and laid out again only where a paint reaches.
TEST(Frames, AKeptShadowOnScreenAroundItsWidgetPaintsAsTheStockOne) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    struct Look {
        const char* colour;
        int alpha;
        double blur, dy;
    };
    for (const Look look : {Look{"#000000", 200, 14, 6}, Look{"#FF2E43", 140, 30, 0}}) {
        struct Side {
            std::unique_ptr<QWidget> root;
            QPushButton* button;
            QLabel* beside;
        };
        auto make = [&look](bool stock, int x) {
            Side s{std::make_unique<QWidget>(), nullptr, nullptr};
            s.root->setStyleSheet("background:#2a1020;");
            s.root->setGeometry(x, 100, 220, 130);
            s.beside = new QLabel("one", s.root.get());
            s.beside->setStyleSheet("color:#fff;background:#335;");
            s.beside->setGeometry(40, 76, 120, 30);  // under the shadow, below the button
            s.button = new QPushButton("Chat with me", s.root.get());
            s.button->setGeometry(30, 30, 150, 42);
            lift(s.button, look.blur, look.dy, look.alpha, look.colour);
            if (stock) give_stock_shadow(s.button, look.colour, look.alpha, look.blur, look.dy);
            s.root->show();
            return s;
        };
        Side kept = make(false, 50), stock = make(true, 400);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(kept.root.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stock.root.get()));
        QScreen* screen = QGuiApplication::primaryScreen();
        auto compare = [&](const char* what) {
            QTest::qWait(60);
            EXPECT_EQ(max_channel_diff(screen->grabWindow(kept.root->winId()).toImage(),
                                       screen->grabWindow(stock.root->winId()).toImage()),
                      0)
                << what << " " << look.colour;
        };
        compare("shown");
        for (Side* s : {&kept, &stock}) s->beside->setText("two, longer");
        compare("after the label beside changed");
        for (Side* s : {&kept, &stock}) s->button->setText("Control your PC");
        compare("after the button changed");
        for (Side* s : {&kept, &stock}) s->beside->setStyleSheet("color:#ff0;background:#533;");
        compare("after the label beside changed again");
        for (Side* s : {&kept, &stock}) s->root->update(QRect(0, 70, 60, 40));  // a corner of the shadow only
        compare("after a corner of the shadow was repainted");
    }
}

namespace {

// The glow's repaint, on screen before it returns: painted plainly (nothing kept), the panel asks
// for an ordinary repaint.
void glow_now(HeroPanel& hero) {
    hero._glow_update();
    if (!paint_cache::keeps()) QApplication::processEvents();
}

// A phase of `state` with `energy` whose glow alpha is `alpha`, or -1 if there is none.
double phase_for_alpha(HeroPanel& hero, int alpha) {
    for (int i = 0; i < 20000; ++i) {
        const double t = i * 0.0005;
        if (HeroPanel::glow_alpha(hero.state, hero._energy, t) == alpha) return t;
    }
    return -1;
}

}  // namespace

// The glow's repaint lays the labels down from their kept picture and keeps them from painting:
// on screen it shows what a repaint in which every child paints itself over the backdrop shows,
// for every glow alpha, and a child's own change (text, hover, focus, style, mode, hidden) shows
// in the same repaint.
TEST(Frames, TheHerosKeptChildrenShowAsTheirOwnPaint) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    HeroPanel hero;
    hero.resize(760, 470);
    hero.set_state("speaking");
    hero._energy = 1.0;
    hero.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hero));
    hero.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&hero));
    for (QTimer* t : hero.findChildren<QTimer*>()) t->stop();
    QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    auto shot = [&] { return screen->grabWindow(hero.winId()).toImage(); };
    int child_paints = 0;
    struct Count : QObject {
        int* n;
        explicit Count(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*n;
            return false;
        }
    } count(&child_paints);
    // The labels are kept; installed before the hero's own filter, this sees only the paints the
    // hero lets through.
    for (QLabel* w : hero.findChildren<QLabel*>()) w->installEventFilter(&count);

    // Every alpha, from one kept picture: the children stand still.
    std::vector<std::pair<int, QImage>> kept;
    for (int alpha = 0; alpha < 256; ++alpha) {
        const double t = phase_for_alpha(hero, alpha);
        if (t < 0) continue;
        hero._t = t;
        glow_now(hero);
        EXPECT_EQ(hero._painted_alpha, alpha);
        if (!kept.empty()) {
            EXPECT_EQ(hero.layer_valid(), paint_cache::keeps()) << alpha;
        } else {
            child_paints = 0;  // the labels painted into the picture, once
        }
        kept.emplace_back(alpha, shot());
    }
    ASSERT_GT(kept.size(), 150u);  // alphas 45 to 199
    if (paint_cache::keeps()) {
        EXPECT_EQ(child_paints, 0);
    }
    const int paints_while_kept = child_paints;
    for (const auto& [alpha, frame] : kept) {
        hero._t = phase_for_alpha(hero, alpha);
        hero.repaint();  // every child paints itself
        EXPECT_LE(max_channel_diff(frame, shot()), 1) << "alpha " << alpha;
    }
    EXPECT_GT(child_paints, paints_while_kept);
    EXPECT_FALSE(hero.layer_valid());

    // A change just before the glow's repaint shows in it.
    QPushButton* chip = nullptr;
    for (QPushButton* b : hero._text->findChildren<QPushButton*>())
        if (b->text() == "Search the web") chip = b;
    ASSERT_NE(chip, nullptr);
    double t = hero._t;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"title text", [&] { hero._title->setText("<span style=\"color:#0f0;font-size:40px\">Hi there</span>"); }},
        {"chip text", [&] { chip->setText("Search the whole web"); }},
        {"chip style", [&] { chip->setStyleSheet("QPushButton{background:#2a5;color:#000;border-radius:8px;}"); }},
        {"chip focus", [&] { chip->setFocus(); }},
        {"chip hover", [&] {  // as the application marks the widget the mouse entered
             chip->setAttribute(Qt::WA_UnderMouse, true);
             chip->update();
         }},
        {"chip pressed", [&] { chip->setDown(true); }},
        {"mode", [&] { hero.set_mode("wake"); }},
        {"chip hidden", [&] { chip->hide(); }},
        {"chip shown", [&] { chip->show(); }},
        {"greeting moved", [&] { hero._hello->move(hero._hello->x() + 30, hero._hello->y()); }},
    };
    for (const Step& s : steps) {
        // A kept picture is in use...
        for (int i = 0; i < 3; ++i) {
            t += 0.05;
            hero._t = t;
            glow_now(hero);
        }
        ASSERT_EQ(hero.layer_valid(), paint_cache::keeps()) << s.what;
        const QImage before = shot();
        // ...when a child changes, and the glow repaints before anything else is painted.
        s.change();
        t += 0.05;
        hero._t = t;
        glow_now(hero);
        const QImage after = shot();
        EXPECT_GT(max_channel_diff(before, after), 1) << s.what;
        hero.repaint();  // the same widgets, each painting itself
        EXPECT_LE(max_channel_diff(after, shot()), 1) << s.what;
        QTest::qWait(50);  // what the change set off (a new layout) is painted
        // And the glow's next repaints, from the picture made again, go on showing it.
        for (int i = 0; i < 3; ++i) {
            t += 0.05;
            hero._t = t;
            glow_now(hero);
        }
        EXPECT_EQ(hero.layer_valid(), paint_cache::keeps()) << s.what;
        const QImage later = shot();
        hero.repaint();
        EXPECT_LE(max_channel_diff(later, shot()), 1) << s.what;
    }
}

// Over the backdrop of one glow alpha the hero's buttons paint the same pixels each time: the
// glow's repaints of an alpha seen before lay down what the buttons painted then, pixel for pixel,
// and a button's own change (hover, press, text, mode, style) shows in the next repaint as its
// own paint shows it.
TEST(Frames, TheHerosButtonsAreLaidDownAsTheyPaintedOverTheSameGlow) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
    load_fonts();
    HeroPanel hero;
    hero.resize(708, 624);  // as on the home page: every chip and mode in sight
    hero.set_state("idle");
    hero.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hero));
    for (QTimer* t : hero.findChildren<QTimer*>()) t->stop();
    QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    auto shot = [&] { return screen->grabWindow(hero.winId()).toImage(); };
    auto glow_at = [&](int alpha) {
        hero._t = phase_for_alpha(hero, alpha);
        glow_now(hero);
        EXPECT_EQ(hero._painted_alpha, alpha);
    };
    const bool kept = paint_cache::keeps();
    std::vector<int> alphas;
    for (int alpha = 0; alpha < 256; ++alpha)
        if (phase_for_alpha(hero, alpha) >= 0) alphas.push_back(alpha);
    ASSERT_GE(alphas.size(), 15u);  // the resting glow, 45 to 66

    std::map<int, QImage> painted;  // the buttons painting themselves
    for (int alpha : alphas) {
        glow_at(alpha);
        painted[alpha] = shot();
    }
    ASSERT_EQ(hero.layer_valid(), kept);
    EXPECT_EQ(hero.lit_alphas(), kept ? int(alphas.size()) : 0);
    const int laid = hero.lit_laid;
    for (int round = 0; round < 2; ++round)
        for (auto it = alphas.rbegin(); it != alphas.rend(); ++it) {
            glow_at(*it);
            EXPECT_EQ(max_channel_diff(painted[*it], shot()), 0) << "alpha " << *it;
        }
    if (kept) {
        EXPECT_GE(hero.lit_laid - laid, 2 * int(alphas.size()) * 10);  // six chips and four modes each time
    } else {
        EXPECT_EQ(hero.lit_laid, 0);
    }
    hero.repaint();  // every child paints itself
    EXPECT_LE(max_channel_diff(painted[hero._painted_alpha], shot()), 1);
    EXPECT_EQ(hero.lit_alphas(), 0);

    QPushButton* chip = nullptr;
    for (QPushButton* b : hero._text->findChildren<QPushButton*>())
        if (b->text() == "Automate tasks") chip = b;
    ASSERT_NE(chip, nullptr);
    struct Step {
        const char* what;
        bool shows;  // its look differs from the one before
        std::function<void()> change;
    };
    const Step steps[] = {
        {"chip hover", false, [&] {
             chip->setAttribute(Qt::WA_UnderMouse, true);
             chip->update();
         }},
        {"chip left", false, [&] {
             chip->setAttribute(Qt::WA_UnderMouse, false);
             chip->update();
         }},
        {"chip pressed", true, [&] { chip->setDown(true); }},
        {"chip released", true, [&] { chip->setDown(false); }},
        {"chip text", true, [&] { chip->setText("Automate more tasks"); }},
        {"mode", true, [&] { hero.set_mode("tap"); }},
        {"chip style", true, [&] { chip->setStyleSheet("QPushButton{background:rgba(40,160,90,0.5);color:#000;}"); }},
    };
    size_t next = 0;
    for (const Step& s : steps) {
        // Kept pixels are in use for the alpha...
        const int alpha = alphas[next++ % alphas.size()];
        for (int i = 0; i < 2; ++i) glow_at(alpha);
        const int before_laid = hero.lit_laid;
        glow_at(alpha);
        EXPECT_EQ(hero.lit_laid > before_laid, kept) << s.what;
        const QImage before = shot();
        // ...when a button changes, and the glow repaints that alpha before anything else is painted.
        s.change();
        glow_at(alpha);
        const QImage after = shot();
        hero.repaint();  // the same widgets, each painting itself
        EXPECT_LE(max_channel_diff(after, shot()), 1) << s.what;
        if (s.shows) {
            EXPECT_GT(max_channel_diff(before, after), 1) << s.what;
        }
        QTest::qWait(50);  // what the change set off (a new layout) is painted
        // And the glow's next repaints of the alpha, from pixels taken again, go on showing it.
        for (int i = 0; i < 2; ++i) glow_at(alpha);
        EXPECT_EQ(hero.lit_alphas() > 0, kept) << s.what;
        const QImage later = shot();
        hero.repaint();
        EXPECT_LE(max_channel_diff(later, shot()), 1) << s.what;
    }
}
