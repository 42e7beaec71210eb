#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>

#include "skelda/home_hero.h"
#include "skelda/icons.h"
#include "skelda/mode_bar.h"
#include "skelda/orb.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/files.h"
#include "zuvo/kept_file.h"

using namespace skelda;

namespace {

std::vector<QPushButton*> chips(HeroPanel& h) {
    std::vector<QPushButton*> out;
    for (QPushButton* b : h._text->findChildren<QPushButton*>())
        if (b->maximumHeight() == 42) out.push_back(b);
    return out;
}

QString title_html(int fs) {
    return "<span style=\"color:#fff;" + F(800, fs) + "\">ZUVO </span><span style=\"color:" + T.red + ";" +
           F(800, fs) + "\">AI</span>";
}

}  // namespace

TEST(Hero, TextColumnAndTitleFollowTheWidth) {
    struct Case {
        QSize size;
        int fs, title_h;
        QRect column;
    };
    const Case cases[] = {
        {{520, 420}, 38, 47, {218, 16, 290, 390}},
        {{1000, 700}, 60, 75, {420, 28, 380, 651}},
        {{675, 500}, 48, 60, {283, 20, 380, 465}},
        {{674, 500}, 48, 60, {283, 20, 379, 465}},
        {{541, 420}, 38, 47, {227, 16, 302, 390}},
        {{834, 420}, 60, 75, {350, 16, 380, 390}},
    };
    for (const Case& c : cases) {
        HeroPanel h;
        h.resize(c.size);
        h._relayout_text();
        EXPECT_EQ(h._title->text(), title_html(c.fs)) << c.size.width();
        EXPECT_EQ(h._title->height(), c.title_h) << c.size.width();
        EXPECT_EQ(h._text->geometry(), c.column) << c.size.width();
        EXPECT_EQ(h.orb->y(), int(c.size.height() * 0.03));
        EXPECT_LE(h.orb->x() + h.orb->width(), c.size.width() - 8);
    }
    EXPECT_TRUE(title_html(38).contains("font-size:36px"));
    EXPECT_TRUE(title_html(60).contains("font-size:56px"));

    // A panel smaller than its minimum lays out as 520 × 420.
    HeroPanel small;
    small.setMinimumSize(0, 0);
    small.resize(300, 200);
    small._relayout_text();
    EXPECT_EQ(small._text->geometry(), QRect(218, 16, 290, 390));
    EXPECT_EQ(small._title->text(), title_html(38));
}

// Made, the panel lays out nothing: its first resize event, which comes before it is first shown
// or drawn, lays it out for the size it has then, as an explicit layout for that size does.
TEST(Hero, LaysOutForTheSizeItIsShownOrDrawnAt) {
    HeroPanel h;
    EXPECT_TRUE(h._title->text().isEmpty());
    HeroPanel want;
    want.resize(1000, 700);
    want._relayout_text();
    auto same = [&](const HeroPanel& got, const char* how) {
        EXPECT_EQ(got._title->text(), want._title->text()) << how;
        EXPECT_EQ(got._text->geometry(), want._text->geometry()) << how;
        EXPECT_EQ(got.orb->geometry(), want.orb->geometry()) << how;
        EXPECT_EQ(got._sub->wordWrap(), want._sub->wordWrap()) << how;
    };
    h.resize(1000, 700);
    h.show();
    same(h, "shown");
    HeroPanel drawn;
    drawn.resize(1000, 700);
    drawn.grab();
    same(drawn, "drawn, never shown");
}

TEST(Hero, OrbSizeScaleAndPlacement) {
    HeroPanel h;
    h.resize(1400, 700);
    h._relayout_text();  // a hidden widget gets its resize event when shown
    EXPECT_EQ(h.orb_scale, 1.0);
    EXPECT_EQ(h.orb->width(), 250);
    const std::vector<std::pair<double, int>> cases = {{1.4, 340}, {1.0, 250}, {0.6, 150}, {2.0, 340}, {0.1, 125}};
    for (const auto& [f, side] : cases) {
        h.set_orb_scale(f);
        EXPECT_EQ(h.orb->size(), QSize(side, side)) << f;
        EXPECT_EQ(h.orb->y(), 21);
        EXPECT_LT(h.orb->x() + side, 1400 - 8);
        EXPECT_GT(h.orb->x(), h._text->x());
    }
    h.set_orb_scale(2.0);
    EXPECT_EQ(h.orb_scale, 1.5);
    h.set_orb_scale(0.2);
    EXPECT_EQ(h.orb_scale, 0.5);
    EXPECT_EQ(h.orb->parent(), &h);
    EXPECT_EQ(h.orb->minimumSize(), h.orb->maximumSize());

    // Narrow: the subtitle takes two lines so that the orb, at least 120, stays beside the
    // title and the subtitle's row, inside the panel.
    HeroPanel n;
    n.resize(520, 420);
    n.set_orb_scale(1.0);
    EXPECT_TRUE(n._sub->wordWrap());
    const int base = n.orb->width();
    EXPECT_GE(base, 120);
    EXPECT_LE(n.orb->x() + base, 520 - 8);
    const int sub_row_end = n._text->x() + n._sub->width() + 8 + 28;  // the subtitle, then its pulse icon
    EXPECT_GE(n.orb->x(), std::max(sub_row_end, n._text->x() + n._title->sizeHint().width()));
    n.set_orb_scale(1.5);
    EXPECT_EQ(n.orb->width(), int(base * 1.5));
    EXPECT_EQ(n.orb->x(), 520 - n.orb->width() - 8);
    n.set_orb_scale(0.5);
    EXPECT_EQ(n.orb->width(), 90);  // the floor
    // Wide enough for the orb beside the subtitle on one line: one line.
    n.resize(1000, 700);
    n._relayout_text();
    EXPECT_FALSE(n._sub->wordWrap());
}

TEST(Hero, ChipsModesAndOrbReportTheirSignals) {
    HeroPanel h;
    h.resize(1000, 700);  // room for the column at its full height
    h._relayout_text();
    const auto cs = chips(h);
    ASSERT_EQ(cs.size(), 6u);
    ASSERT_EQ(HeroPanel::CHIPS.size(), 6u);
    const QString sheet = css3d("QPushButton", "ghost", 21, F(500, 15), "#F4F3F6",
                                "padding:0 24px;background-color:rgba(10,8,12,0.55);");
    QSignalSpy chip(&h, &HeroPanel::sig_chip);
    const int insets[] = {0, 40, 74, 112, 122, 98};
    auto* col = qobject_cast<QVBoxLayout*>(h._text->layout());
    ASSERT_TRUE(col);
    int found = 0;
    for (int i = 0; i < col->count(); ++i) {
        auto* row = qobject_cast<QHBoxLayout*>(col->itemAt(i)->layout());
        if (!row || !row->itemAt(0)->widget()) continue;
        auto* b = qobject_cast<QPushButton*>(row->itemAt(0)->widget());
        if (!b) continue;
        EXPECT_EQ(b->text(), HeroPanel::CHIPS[size_t(found)].first);
        EXPECT_EQ(row->contentsMargins().left(), insets[found]);
        EXPECT_EQ(b->styleSheet(), sheet);
        EXPECT_EQ(b->minimumHeight(), 42);
        b->click();
        ASSERT_EQ(chip.count(), found + 1);
        EXPECT_EQ(chip.last()[0].toString(), HeroPanel::CHIPS[size_t(found)].first);
        ++found;
    }
    EXPECT_EQ(found, 6);
    EXPECT_EQ(chip.last()[0].toString(), QString("And much more\u2026"));

    QSignalSpy mode(&h, &HeroPanel::sig_mode);
    h.set_mode("wake");
    EXPECT_EQ(mode.count(), 0);
    ASSERT_EQ(h.modes->_btns.size(), 4u);
    EXPECT_EQ(h.modes->_btns[1].button->minimumHeight(), 40);
    EXPECT_FALSE(h.modes->_btns[1].button->graphicsEffect());
    h.modes->_btns[1].button->click();
    ASSERT_EQ(mode.count(), 1);
    EXPECT_EQ(mode[0][0].toString(), "tap");

    QSignalSpy orb(&h, &HeroPanel::sig_orb);
    emit h.orb->clicked();
    EXPECT_EQ(orb.count(), 1);

    EXPECT_EQ(h._hello->text(), QString("Hello, I\u2019m"));
    EXPECT_EQ(h._hello->styleSheet(), "color:#fff;" + F(500, 26));
    EXPECT_EQ(h._sub->text(), "Your Smart PC Assistant");
    EXPECT_EQ(h._sub->styleSheet(), "color:" + T.red + ";" + F(400, 18));
    EXPECT_EQ(h._title->textFormat(), Qt::RichText);
}

TEST(Hero, StateEnergyAndGlow) {
    HeroPanel h;
    EXPECT_EQ(h.state, "idle");
    h.set_energy(60);
    EXPECT_DOUBLE_EQ(h._energy, 0.5);
    EXPECT_NEAR(h.orb->_e, 60.0 / 90, 1e-12);  // the orb gets the level unscaled
    h.set_energy(240);
    EXPECT_EQ(h._energy, 1.0);
    EXPECT_EQ(h.orb->_e, 1.0);
    h.set_state("speaking");
    EXPECT_EQ(h.orb->state, "speaking");
    h.set_state("warp");
    EXPECT_EQ(h.state, "warp");
    EXPECT_EQ(h.orb->state, "idle");

    const double trough_fast = -M_PI / 6, peak_fast = M_PI / 6;  // sin(3t) = ∓1
    const double trough_slow = -M_PI / 2.4, peak_slow = M_PI / 2.4;  // sin(1.2t) = ∓1
    struct Case {
        QString state;
        double energy, t;
        int alpha;
    };
    const Case cases[] = {
        {"idle", 0, trough_slow, 45},   {"idle", 0, peak_slow, 66},       {"speaking", 1, peak_fast, 198},
        {"speaking", 1, trough_fast, 45}, {"listening", 1, peak_fast, 178}, {"thinking", 0, peak_slow, 86},
        {"warp", 0, peak_slow, 66},     {"idle", 0, 0, 56},               {"listening", 0.5, 0, 93},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeroPanel::glow_alpha(c.state, c.energy, c.t), c.alpha) << c.state.toStdString() << " " << c.t;

    const double t0 = h._t;
    h._tick();
    h._tick();
    EXPECT_NEAR(h._t, t0 + 0.1, 1e-12);
    const auto timers = h.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->interval(), 90);
}

TEST(Hero, AvatarIsScaledOncePerHeightAndMayBeMissing) {
    HeroPanel h;
    ASSERT_FALSE(h._girl.isEmpty()) << "the avatar asset is part of the build";
    QImage img(800, 600, QImage::Format_ARGB32);
    h.resize(800, 600);
    h.render(&img);
    ASSERT_TRUE(h._girl_scaled);
    EXPECT_EQ(h._girl_h, 600);
    EXPECT_EQ(h._girl_scaled->height(), 600);
    const qint64 key = h._girl_scaled->cacheKey();
    h.render(&img);
    EXPECT_EQ(h._girl_scaled->cacheKey(), key);
    h.resize(800, 500);
    QImage img2(800, 500, QImage::Format_ARGB32);
    h.render(&img2);
    EXPECT_EQ(h._girl_h, 500);
    EXPECT_NE(h._girl_scaled->cacheKey(), key);

    // Without the picture every other layer is painted; the avatar spot shows the glow.
    HeroPanel bare;
    bare._girl.clear();
    bare.resize(800, 600);
    QImage none(800, 600, QImage::Format_ARGB32);
    none.fill(Qt::white);
    bare.render(&none);
    EXPECT_FALSE(bare._girl_scaled);
    const QColor mid = none.pixelColor(216, 470);
    EXPECT_GT(mid.red(), mid.green() + 10);  // red glow over the dark backdrop
    EXPECT_LT(mid.red(), 200);
    EXPECT_EQ(none.pixelColor(0, 300), QColor(T.bg));   // left fade
    EXPECT_EQ(none.pixelColor(799, 300), QColor(T.bg));  // right fade
}

TEST(Hero, ATickThatLeavesTheGlowAsPaintedIsSkippedAndChangesNoPixel) {
    HeroPanel h;
    h.resize(700, 480);
    h.orb->hide();  // the orb moves on its own timer
    QImage last = h.grab().toImage();
    int skipped = 0, painted = 0;
    for (int i = 0; i < 60; ++i) {
        const int shown = h._painted_alpha;
        h._t += 0.05;
        const QImage now = h.grab().toImage();
        if (HeroPanel::glow_alpha(h.state, h._energy, h._t) == shown) {
            ++skipped;
            EXPECT_EQ(now, last) << "phase " << h._t;  // what a skipped frame would have shown
        } else {
            ++painted;
            EXPECT_NE(now, last) << "phase " << h._t;
        }
        last = now;
    }
    EXPECT_GT(skipped, 5);
    EXPECT_GT(painted, 5);
}

// The backdrop from a kept glow table is the painter's own, pixel for pixel, for every alpha the
// glow takes, at several sizes and ratios, also painted over the backdrop of the alpha before;
// a table is made the first time an alpha is painted.
TEST(Hero, TheKeptGlowTablePaintsTheBackdropAsThePainter) {
    struct Case {
        QSize size;
        qreal dpr;
    };
    for (const Case c : {Case{{708, 624}, 1}, Case{{760, 470}, 1}, Case{{520, 420}, 2}, Case{{1200, 500}, 1.5}}) {
        HeroPanel hero;
        hero.resize(c.size);
        const QSize px = (QSizeF(c.size) * c.dpr).toSize();
        auto image = [&] {
            QImage img(px, QImage::Format_RGB32);
            img.setDevicePixelRatio(c.dpr);
            img.fill(Qt::black);
            return img;
        };
        int alphas = 0;
        QImage same = image();  // every alpha over the one before, as the panel paints them
        hero.render_backdrop(same, 255);
        for (int alpha = 0; alpha < 256; alpha += c.dpr == 1 ? 1 : 17) {
            QImage want = image();
            {
                QPainter p(&want);
                hero.paint_backdrop(p, alpha);
            }
            QImage first = image(), kept = image();
            hero.render_backdrop(first, alpha);  // painted, and its table made
            hero.render_backdrop(kept, alpha);   // from the table
            ASSERT_EQ(first, want) << c.size.width() << " alpha " << alpha;
            ASSERT_EQ(kept, want) << c.size.width() << " dpr " << c.dpr << " alpha " << alpha;
            hero.render_backdrop(same, alpha, true);
            ASSERT_EQ(same, want) << c.size.width() << " dpr " << c.dpr << " alpha " << alpha << " over the last";
            ++alphas;
        }
        EXPECT_EQ(hero.glow_tables(), alphas) << c.size.width() << " dpr " << c.dpr;
    }
}

// The backdrop a start paints first on screen is kept in the cache folder and read back at the
// next start; just after that paint the painter's own is made, and a kept one that differs is
// replaced on screen and in the file. A damaged, foreign or stale file is not read, and is
// written anew.
TEST(Hero, TheFirstBackdropIsKeptAcrossStartsAndCheckedAfterItsPaint) {
    QTemporaryDir cache;
    const QByteArray old_cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QSize size(760, 470);
    const QString file = cache.path() + "/zuvo/hero/backdrop-760x470@100.bin";
    auto painted = [&](HeroPanel& h, int alpha) {
        QImage img(size, QImage::Format_RGB32);
        QPainter p(&img);
        h.paint_backdrop(p, alpha);
        return img;
    };
    // A start up to its first paint on screen; its posted work is left for later.
    auto start = [&](double t = 0.0) {
        auto h = std::make_unique<HeroPanel>();
        h->resize(size);
        h->_t = t;
        h->orb->hide();
        h->show();
        h->grab();
        return h;
    };
    auto bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto write = [&](const QByteArray& b) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    };
    QImage want;
    {
        auto h = start();
        want = painted(*h, h->_backdrop_alpha);
        EXPECT_EQ(h->_backdrop, want);
        EXPECT_EQ(h->glow_tables(), 0) << "made after the first paint";
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_FALSE(HeroPanel::backdrop_kept());
        QCoreApplication::processEvents();
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_TRUE(HeroPanel::backdrop_kept()) << "the next start's first paint needs no avatar";
    }
    const QByteArray good = bytes();
    ASSERT_GT(good.size(), size.width() * size.height() * 4);
    const int head = good.size() - 8 - size.width() * size.height() * 4;
    {
        // Well formed, but not what the painter paints: shown at first, then put right.
        QByteArray odd = good;
        const quint32 px = 0xFF112233u;
        std::memcpy(odd.data() + head + (100 * size.width() + 300) * 4, &px, 4);
        const quint64 check = zuvo::kept::check_of(odd.constData(), odd.size() - 8);
        std::memcpy(odd.data() + odd.size() - 8, &check, 8);
        write(odd);
        auto h = start();
        EXPECT_EQ(h->_backdrop.pixel(300, 100), px) << "read from the file";
        EXPECT_EQ(h->_backdrop.pixel(301, 100), want.pixel(301, 100));
        QCoreApplication::processEvents();
        EXPECT_EQ(h->_backdrop, want);
        EXPECT_EQ(h->glow_tables(), 1);
        EXPECT_EQ(bytes(), good);
    }
    {
        auto h = start();  // the good file, read as it is
        EXPECT_EQ(h->_backdrop, want);
        QCoreApplication::processEvents();
        EXPECT_EQ(h->_backdrop, want);
        EXPECT_EQ(bytes(), good);
        // A second instance replaces the file (renamed over) while this one holds its pages:
        // the picture read back stands as it was.
        ASSERT_TRUE(zuvo::write_file_atomic(file, QByteArray("ZHERO001 from another start")));
        h->update();
        EXPECT_EQ(h->grab().toImage().pixel(301, 100), want.pixel(301, 100));
        EXPECT_EQ(h->_backdrop, want);
        write(good);
        // Painted over for the next glow alpha in the picture read back: the panel's copy
        // changes, the file does not.
        h->_t = 1.4;
        const QImage shown = h->grab().toImage();
        const int alpha = h->_backdrop_alpha;
        ASSERT_NE(alpha, HeroPanel::glow_alpha("idle", 0.0, 0.0));
        EXPECT_EQ(h->_backdrop, painted(*h, alpha));
        EXPECT_EQ(shown.pixel(301, 100), painted(*h, alpha).pixel(301, 100));
        QCoreApplication::processEvents();
        EXPECT_EQ(bytes(), good);
    }
    QByteArray damaged = good;
    damaged[head + 5000] = char(damaged[head + 5000] ^ 0x40);
    for (const QByteArray& other : {damaged, QByteArray("ZHERO001 but nothing else"), good.left(good.size() - 4),
                                    QByteArray()}) {
        write(other);
        auto h = start();
        EXPECT_EQ(h->_backdrop, want) << other.size();
        QCoreApplication::processEvents();
        EXPECT_EQ(bytes(), good) << other.size();
    }
    {
        // Kept for another glow alpha: painted, and the file then holds this one's.
        auto h = start(1.4);
        const int alpha = h->_backdrop_alpha;
        ASSERT_NE(alpha, HeroPanel::glow_alpha("idle", 0.0, 0.0));
        EXPECT_EQ(h->_backdrop, painted(*h, alpha));
        QCoreApplication::processEvents();
        EXPECT_NE(bytes(), good);
        EXPECT_EQ(bytes().size(), good.size());
    }
    {
        // With nothing kept (ZUVO_NO_KEPT=1) no file is read or written, and the panel paints
        // the same pixels plainly.
        write(good);
        const QImage kept = start()->grab().toImage();
        QByteArray odd = good;  // well formed: it would show if it were read
        std::memset(odd.data() + head, 0x5A, size_t(size.width()) * 4 * 40);
        const quint64 check = zuvo::kept::check_of(odd.constData(), odd.size() - 8);
        std::memcpy(odd.data() + odd.size() - 8, &check, 8);
        write(odd);
        qputenv("ZUVO_NO_KEPT", "1");
        EXPECT_FALSE(HeroPanel::backdrop_kept());
        auto h = start();
        EXPECT_TRUE(h->_backdrop.isNull());
        EXPECT_EQ(h->grab().toImage(), kept);
        QCoreApplication::processEvents();
        EXPECT_EQ(bytes(), odd);
        EXPECT_EQ(h->glow_tables(), 0);
        qunsetenv("ZUVO_NO_KEPT");
    }
    qputenv("XDG_CACHE_HOME", old_cache);
}
