// The start-up splash offscreen: sizes from a given screen area, the progress model by direct
// ticks, tile thresholds, finish → fade → close → callback, a missing background, no kit.
#include <QDir>
#include <cmath>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include "dawnsheet/layout.h"
#include "dawnsheet/splash.h"
#include "zuvo/endpoints.h"
#include "zuvo_test/frames.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using dawnsheet::splash::Dawnsheet;
using zuvo::test::wait_until;

namespace {

QRect screen(int w) { return QRect(0, 0, w, 1000); }

int tagged(const zuvo::test::LogCapture& logs, const QString& start) {
    int n = 0;
    for (const QString& l : logs.lines()) n += l.startsWith(start);
    return n;
}

// The splash keeps pictures in the user's cache folder: every test here has a home of its own.
class HomePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { home_ = std::make_unique<zuvo::test::TempHome>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { home_.reset(); }
    std::unique_ptr<zuvo::test::TempHome> home_;
};
const bool home_per_test = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest);
    return true;
}();

// Binds a kit for one test, the build's own afterwards.
struct KitScope {
    explicit KitScope(dawnsheet::SplashKit k) { dawnsheet::bind_splash_kit([k] { return k; }); }
    ~KitScope() { dawnsheet::bind_splash_kit(dawnsheet::skelda_splash_kit); }
};

}  // namespace

TEST(Splash, SizeAndPlaceFromTheScreenArea) {
    struct Case {
        int given, avail;
        QSize size;
    };
    const Case cases[] = {{0, 1920, {1280, 720}}, {0, 1366, {983, 553}}, {0, 800, {720, 405}},
                          {0, 1778, {1280, 720}}, {500, 1920, {720, 405}}, {2000, 1920, {2000, 1125}}};
    for (const Case& c : cases) {
        Dawnsheet s(c.given, screen(c.avail));
        EXPECT_EQ(s.size(), c.size) << c.given << " " << c.avail;
        EXPECT_DOUBLE_EQ(s._s, c.size.width() / 1672.0);
        EXPECT_FALSE(s.isVisible()) << "built hidden";
    }
    Dawnsheet s(0, QRect(100, 50, 1920, 1000));
    EXPECT_EQ(s.pos(), QPoint(100 + 959 - 640, 50 + 499 - 360));
    EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(s.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(s.testAttribute(Qt::WA_TranslucentBackground));
}

TEST(Splash, LayoutTable) {
    const QRectF panel = dawnsheet::PANEL(), bar = dawnsheet::PANEL_BAR();
    for (size_t i = 0; i < dawnsheet::TILES.size(); ++i)
        EXPECT_TRUE(panel.contains(QRectF(dawnsheet::TILE_X[i], dawnsheet::TILE_Y, dawnsheet::TILE_W, dawnsheet::TILE_H)));
    EXPECT_TRUE(bar.contains(QRectF(dawnsheet::BAR_X, dawnsheet::BAR_Y, dawnsheet::BAR_W, dawnsheet::BAR_H)));
    EXPECT_STREQ(dawnsheet::TILES[0].title, "THINKS");
    EXPECT_STREQ(dawnsheet::TILES[4].caption, "Your Privacy");
}

TEST(Splash, ProgressTargetOnlyRisesAndTicksEaseTowardsIt) {
    Dawnsheet s(0, screen(1920));
    s.set_progress(50);
    s.set_progress(30);
    EXPECT_EQ(s._target, 50);
    s.set_progress(150);
    EXPECT_EQ(s._target, 100);
    s.set_progress(-5);
    EXPECT_EQ(s._target, 100);

    Dawnsheet t(0, screen(1920));
    t.set_progress(std::nan(""));
    EXPECT_EQ(t._target, 100) << "NaN counts as 100";

    Dawnsheet e(0, screen(1920));
    e.set_progress(50);
    e._tick();
    EXPECT_DOUBLE_EQ(e.progress(), 4.25);
    e._shown = 49.0;
    e._tick();
    EXPECT_DOUBLE_EQ(e._shown, 49.18) << "at least 0.18 a tick";
    e._shown = 49.95;
    e._tick();
    EXPECT_DOUBLE_EQ(e._shown, 50.0) << "never past the target";
    e._tick();
    EXPECT_DOUBLE_EQ(e._shown, 50.025) << "creeps when nothing new comes";
    e._shown = 91.99;
    e._target = 0;
    e._tick();
    e._tick();
    EXPECT_DOUBLE_EQ(e._shown, 92.015) << "stops at the first value of 92 or more";
    e._finishing = true;
    e._target = 92.015;
    e._tick();
    EXPECT_DOUBLE_EQ(e._shown, 92.015);
    e._target = 93.015;
    e._tick();
    EXPECT_DOUBLE_EQ(e._shown, 93.015 - 0.8) << "finishing closes a fifth of the gap";
}

TEST(Splash, TilesLightAtTheirThresholds) {
    struct Case {
        double shown;
        int lit;
    };
    for (const Case& c : {Case{7.9, 0}, Case{8.0, 1}, Case{21.9, 1}, Case{22.0, 2}, Case{69.9, 4}, Case{70.0, 5}}) {
        Dawnsheet s(0, screen(1920));
        s._shown = s._target = c.shown;
        s._finishing = true;  // no creep
        s._tick();
        int lit = 0;
        for (double g : s._glow) lit += g > 0;
        EXPECT_EQ(lit, c.lit) << c.shown;
    }
    Dawnsheet s(0, screen(1920));
    s._shown = s._target = 100;
    s._finishing = true;
    s._fade_armed = false;
    for (int i = 1; i <= 20; ++i) {
        s._tick();
        if (i == 19) {
            EXPECT_LE(s._glow[0], 0.95);
        }
    }
    EXPECT_GT(s._glow[0], 0.95) << "first above 0.95 on the 20th tick";
    EXPECT_TRUE(s._fade_armed);
}

TEST(Splash, ByDefaultTheFullBarStays380MsThenFades320Ms) {
    Dawnsheet s(0, screen(1920));
    EXPECT_EQ(s.fade_delay_ms, 380);
    EXPECT_EQ(s.fade_ms, 320);
    s.show();
    int calls = 0;
    s.finish([&] { ++calls; });
    ASSERT_TRUE(wait_until([&] { return s._anim != nullptr; }, 10000));
    EXPECT_EQ(s._anim->duration(), 320);
    ASSERT_TRUE(wait_until([&] { return calls == 1; }, 10000));
}

TEST(Splash, FinishFillsFadesClosesAndCallsBack) {
    Dawnsheet s(0, screen(1920));
    s.fade_delay_ms = 100;
    s.fade_ms = 100;
    s.show();
    EXPECT_TRUE(s._timer->isActive());
    s.set_progress(40);
    int calls = 0;
    s.finish([&] { ++calls; });
    ASSERT_TRUE(wait_until([&] { return calls == 1; }, 10000));
    EXPECT_FALSE(s.isVisible());
    EXPECT_DOUBLE_EQ(s.progress(), 100.0);
    EXPECT_FALSE(s._timer->isActive());
    ASSERT_TRUE(s._anim);
    EXPECT_EQ(s._anim->easingCurve().type(), QEasingCurve::InOutQuad);
    wait_until([] { return false; }, 200);
    EXPECT_EQ(calls, 1);
}

TEST(Splash, AFinishWhileTheFadeIsArmedOnlyReplacesTheCallback) {
    Dawnsheet s(0, screen(1920));
    s.fade_delay_ms = s.fade_ms = 50;
    s._shown = s._target = 100;
    s._glow.fill(1.0);
    int first = 0, second = 0, closes = 0;
    QObject::connect(&s, &Dawnsheet::closed_done, [&] { ++closes; });
    s.finish([&] { ++first; });
    s._tick();
    ASSERT_TRUE(s._fade_armed);
    s.finish([&] { ++second; });
    for (int i = 0; i < 5; ++i) s._tick();
    ASSERT_TRUE(wait_until([&] { return closes == 1; }, 5000));
    wait_until([] { return false; }, 300);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(Splash, ACallbackThatThrowsIsOneLineAndAFinishWithoutOneClosesQuietly) {
    zuvo::test::LogCapture logs;
    Dawnsheet s(0, screen(1920));
    s.fade_delay_ms = s.fade_ms = 10;
    s._shown = s._target = 100;
    s._glow.fill(1.0);
    s.show();
    s.finish([] { throw std::runtime_error("cb broke"); });
    ASSERT_TRUE(wait_until([&] { return tagged(logs, "[Splash] done cb: ") == 1; }, 5000));
    EXPECT_TRUE(logs.contains("[Splash] done cb: cb broke"));
    EXPECT_FALSE(s.isVisible());

    Dawnsheet quiet(0, screen(1920));
    quiet.fade_delay_ms = quiet.fade_ms = 10;
    bool closed = false;
    QObject::connect(&quiet, &Dawnsheet::closed_done, [&] { closed = true; });
    quiet.finish();
    ASSERT_TRUE(wait_until([&] { return closed; }, 10000)) << "also while hidden";
}

TEST(Splash, TheTimerRunsOnlyWhileShownOrFinishing) {
    Dawnsheet s(0, screen(1920));
    EXPECT_FALSE(s._timer->isActive()) << "nobody sees a hidden splash";
    s.show();
    EXPECT_TRUE(s._timer->isActive());
    s.hide();
    EXPECT_FALSE(s._timer->isActive());
    s.show();
    EXPECT_TRUE(s._timer->isActive());
}

TEST(Splash, WithoutABackgroundItStillRunsAndFinishes) {
    QTemporaryDir empty;
    dawnsheet::SplashKit k = dawnsheet::fallback_splash_kit();
    k.ASSETS = empty.path();
    KitScope scope(k);
    zuvo::test::LogCapture logs;
    Dawnsheet s(0, screen(1920));
    EXPECT_TRUE(s._bg.isNull());
    EXPECT_TRUE(s._frost.isNull());
    EXPECT_TRUE(s._frost_bar.isNull());
    EXPECT_EQ(tagged(logs, "[Splash] frost: "), 2);
    QImage img(s.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    s.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(200, 200), QColor("#0E0C11"));
    s.fade_delay_ms = s.fade_ms = 10;
    bool done = false;
    s.finish([&] { done = true; });
    EXPECT_TRUE(wait_until([&] { return done; }, 10000));
}

TEST(Splash, WithTheRealBackgroundBothFrostedPanelsAreMade) {
    Dawnsheet s(0, screen(1920));
    ASSERT_FALSE(s._bg.isNull()) << "splash_bg.jpg in the assets folder";
    EXPECT_EQ(s._bg.size(), QSize(1280, 720));
    EXPECT_EQ(s._frost.size(), QSize(568, 232));
    EXPECT_EQ(s._frost_bar.size(), QSize(582, 86));
    // The tint darkens: every channel at most 0.45 × 255 + 0.55 × 7.
    const QImage f = s._frost.toImage();
    EXPECT_LE(qRed(f.pixel(10, 10)), 119);
}

TEST(Splash, WithoutTheKitNoIconsAndTheSharedAssetsFolder) {
    KitScope scope(dawnsheet::fallback_splash_kit());
    EXPECT_FALSE(dawnsheet::splash_kit().from_kit);
    EXPECT_EQ(dawnsheet::splash_kit().ASSETS, zuvo::assets_dir());
    Dawnsheet s(0, screen(1920));
    EXPECT_FALSE(s._bg.isNull());
    EXPECT_TRUE(s._icon("mic").isNull());
}

TEST(Splash, IconsAreMadeOncePerNameAndSize) {
    int calls = 0;
    dawnsheet::SplashKit k = dawnsheet::fallback_splash_kit();
    k.svg_pixmap = [&](const QString&, const QString& color, int size, double stroke) {
        ++calls;
        EXPECT_EQ(color, "#FF4054");
        EXPECT_EQ(size, 67);
        EXPECT_EQ(stroke, 1.5);
        QPixmap pm(4, 4);
        pm.fill(Qt::red);
        return pm;
    };
    KitScope scope(k);
    Dawnsheet s(0, screen(1920));
    s._icon("mic");
    s._icon("mic");
    EXPECT_EQ(calls, 1);
}

TEST(Splash, BindingIsAllOrNothing) {
    dawnsheet::SplashKit half = dawnsheet::fallback_splash_kit();
    half.ASSETS.clear();
    half.svg_pixmap = [](const QString&, const QString&, int, double) { return QPixmap(2, 2); };
    EXPECT_FALSE(dawnsheet::bind_splash_kit([&] { return half; }));
    EXPECT_TRUE(dawnsheet::splash_kit().svg_pixmap("mic", "#FFFFFF", 22, 1.7).isNull()) << "both fallbacks";
    dawnsheet::bind_splash_kit(dawnsheet::skelda_splash_kit);
}

TEST(Splash, FontRoundsHalfToEven) {
    EXPECT_EQ(dawnsheet::_font(20.5).pixelSize(), 20);
    EXPECT_EQ(dawnsheet::_font(21.5).pixelSize(), 22);
    EXPECT_EQ(dawnsheet::_font(12.5).pixelSize(), 12);
    EXPECT_EQ(dawnsheet::_font(10.5).pixelSize(), 10);
    EXPECT_EQ(dawnsheet::_font(14, QFont::Normal, 0).letterSpacing(), 0);
    const QFont spaced = dawnsheet::_font(12.5, QFont::DemiBold, 1.7);
    EXPECT_EQ(spaced.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_NEAR(spaced.letterSpacing(), 1.7, 1.0 / 64);
    EXPECT_EQ(spaced.weight(), QFont::DemiBold);
}

TEST(Splash, PaintsTheBarAtItsProgress) {
    Dawnsheet s(1672, screen(1920));  // one pixel per canvas unit
    s._shown = 50;
    QImage img(s.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    s.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor filled = img.pixelColor(1100, 614);
    EXPECT_GT(filled.red(), 200);
    EXPECT_LT(filled.green(), 120);
    const QColor empty = img.pixelColor(1400, 614);
    EXPECT_LT(empty.red(), 150) << "past the fill the track is dark";
    EXPECT_EQ(img.pixelColor(2, 2).alpha(), 0) << "rounded corner";
}

namespace {

// Painted as on a see-through window's buffer.
QImage painted(Dawnsheet& s) {
    QImage img(s.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    s.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

void set_phase(Dawnsheet& s) {
    s._shown = 47.3;
    s._glow = {1.0, 0.97, 0.6, 0.04, 0.0};
}

QStringList kept_files() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/zuvo/splash";
    QStringList out;
    for (const QString& f : QDir(dir).entryList(QDir::Files)) out << dir + '/' + f;
    return out;
}

}  // namespace

// The frame as painted before the background, vignette and panels were kept as one picture and
// before the prepared pictures were kept across starts; a later start reads them back and
// paints the same pixels; a damaged file is ignored and made again.
TEST(Splash, PaintsAsBeforeAndTheSameFromThePicturesKeptForTheNextStart) {
    QImage first;
    {
        Dawnsheet s(0, screen(1000));
        ASSERT_EQ(s.size(), QSize(720, 405));
        EXPECT_FALSE(s._from_kept) << "nothing kept yet";
        set_phase(s);
        first = painted(s);
        zuvo::test::expect_frame(first, QStringLiteral(DAWNSHEET_FRAMES), QStringLiteral("splash_720"));
    }
    const QStringList files = kept_files();
    ASSERT_EQ(files.size(), 1) << "kept in the cache folder";
    EXPECT_TRUE(files[0].contains("720x405"));
    {
        Dawnsheet s(0, screen(1000));
        EXPECT_TRUE(s._from_kept);
        EXPECT_EQ(s._frost.size(), QSize(568, 232));
        EXPECT_EQ(s._frost_bar.size(), QSize(582, 86));
        set_phase(s);
        EXPECT_EQ(zuvo::test::max_channel_diff(painted(s), first), 0);
    }
    // Damage: a byte changed, then the file cut short. Each time the pictures are made again,
    // paint the same, and the file is whole again for the start after.
    for (int damage = 0; damage < 2; ++damage) {
        QFile f(files[0]);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        if (damage == 0) bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
        else bytes.chop(1000);
        f.resize(0);
        f.seek(0);
        f.write(bytes);
        f.close();
        {
            Dawnsheet s(0, screen(1000));
            EXPECT_FALSE(s._from_kept) << damage;
            set_phase(s);
            EXPECT_EQ(zuvo::test::max_channel_diff(painted(s), first), 0) << damage;
        }
        Dawnsheet again(0, screen(1000));
        EXPECT_TRUE(again._from_kept) << damage;
    }
    // Another window size keeps its own file beside it.
    Dawnsheet wide(0, screen(1920));
    EXPECT_FALSE(wide._from_kept);
    EXPECT_EQ(kept_files().size(), 2);
}

// Once painted, the splash stands on its still picture alone; closed, it keeps no picture and no
// window surface; shown again, it paints the same pixels.
TEST(Splash, LetsGoOfItsPicturesOncePaintedAndOfAllOfThemWhenClosed) {
    Dawnsheet s(0, screen(1000));
    set_phase(s);
    const QImage first = painted(s);
    EXPECT_TRUE(s._bg.isNull() && s._frost.isNull() && s._frost_bar.isNull()) << "let go once painted";
    EXPECT_EQ(zuvo::test::max_channel_diff(painted(s), first), 0);
    s.show();
    ASSERT_TRUE(wait_until([&] { return s.testAttribute(Qt::WA_WState_Created) && s.isVisible(); }, 5000));
    s.fade_delay_ms = s.fade_ms = 10;
    bool done = false;
    s.finish([&] { done = true; });
    ASSERT_TRUE(wait_until([&] { return done; }, 10000));
    EXPECT_FALSE(s.testAttribute(Qt::WA_WState_Created)) << "the window surface went with the window";
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(s._bg.isNull());
    // Shown again: the pictures come back from the cache folder and paint as before.
    set_phase(s);
    EXPECT_EQ(zuvo::test::max_channel_diff(painted(s), first), 0);
}

namespace {

// The address ranges at which this process maps `path`.
std::vector<std::pair<quintptr, quintptr>> mappings_of(const QString& path) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    std::vector<std::pair<quintptr, quintptr>> out;
    if (!maps.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (!line.trimmed().endsWith(QFile::encodeName(path))) continue;
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        out.emplace_back(range[0].toULongLong(nullptr, 16), range[1].toULongLong(nullptr, 16));
    }
    return out;
}

bool within(const std::vector<std::pair<quintptr, quintptr>>& ranges, const void* p) {
    const auto a = quintptr(p);
    for (const auto& [lo, hi] : ranges)
        if (a >= lo && a < hi) return true;
    return false;
}

}  // namespace

// Read back at a later start, the kept pictures are the cache file's own pages, not copies of
// them; once the first paint has let them go, the file is no longer mapped. A picture that is
// written to copies itself and leaves the file as it was.
TEST(Splash, KeptPicturesStandOnTheMappedFileUntilLetGo) {
    { Dawnsheet made(0, screen(1000)); }
    const QStringList files = kept_files();
    ASSERT_EQ(files.size(), 1);
    const QByteArray bytes = [&] {
        QFile f(files[0]);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Dawnsheet s(0, screen(1000));
    ASSERT_TRUE(s._from_kept);
    const auto ranges = mappings_of(files[0]);
    ASSERT_FALSE(ranges.empty()) << "mapped while the pictures are held";
    for (const QPixmap* pm : {&s._bg, &s._frost, &s._frost_bar})
        EXPECT_TRUE(within(ranges, pm->toImage().constBits())) << "not copied";
    QImage written = s._frost.toImage();
    written.setPixel(0, 0, 0xff00ff00);
    EXPECT_FALSE(within(ranges, written.constBits()));
    written = QImage();
    set_phase(s);
    painted(s);
    EXPECT_TRUE(mappings_of(files[0]).empty()) << "let go after the first paint";
    QFile f(files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes) << "the file is never written through the mapping";
}

// The tile icons are kept with the pictures when the kit says what they are drawn from: a later
// start takes them from the file as they were made (at the kit's pixel ratio), and a change in
// what they are drawn from makes them, and the file, anew.
TEST(Splash, TileIconsAreKeptWithThePicturesUntilWhatTheyAreDrawnFromChanges) {
    int calls = 0;
    QString drawing = QStringLiteral("first");
    dawnsheet::SplashKit k = dawnsheet::fallback_splash_kit();
    k.svg_pixmap = [&](const QString& name, const QString&, int size, double) {
        ++calls;
        QPixmap pm(2 * size, 2 * size);
        pm.fill(QColor(int(qHash(name + drawing) % 256), 40, 90, 200));
        pm.setDevicePixelRatio(2);
        return pm;
    };
    k.icon_document = [&](const QString& name, const QString& color, double stroke) {
        return drawing + name + color + QString::number(stroke);
    };
    KitScope scope(k);
    QImage made;
    {
        Dawnsheet s(0, screen(1000));
        EXPECT_FALSE(s._from_kept);
        EXPECT_EQ(calls, 5) << "each tile's icon once, to be kept";
        made = s._icon("bolt").toImage();
    }
    {
        Dawnsheet s(0, screen(1000));
        ASSERT_TRUE(s._from_kept);
        const QPixmap bolt = s._icon("bolt");
        EXPECT_EQ(calls, 5) << "taken from the file";
        EXPECT_EQ(bolt.devicePixelRatio(), 2.0);
        EXPECT_EQ(zuvo::test::max_channel_diff(bolt.toImage(), made), 0);
        EXPECT_EQ(s._icons.size(), 5u);
    }
    drawing = QStringLiteral("second");
    {
        Dawnsheet s(0, screen(1000));
        EXPECT_FALSE(s._from_kept) << "drawn from something else";
        EXPECT_EQ(calls, 10);
        EXPECT_NE(zuvo::test::max_channel_diff(s._icon("bolt").toImage(), made), 0);
    }
    EXPECT_EQ(kept_files().size(), 1) << "the file for the old icons went";
    Dawnsheet again(0, screen(1000));
    EXPECT_TRUE(again._from_kept);
    EXPECT_EQ(calls, 10);
}

// A background that cannot be read is not kept: its two failure lines come at every start.
TEST(Splash, AMissingBackgroundKeepsNothing) {
    QTemporaryDir empty;
    dawnsheet::SplashKit k = dawnsheet::fallback_splash_kit();
    k.ASSETS = empty.path();
    KitScope scope(k);
    for (int start = 0; start < 2; ++start) {
        zuvo::test::LogCapture logs;
        Dawnsheet s(0, screen(1920));
        EXPECT_TRUE(s._bg.isNull());
        EXPECT_EQ(tagged(logs, "[Splash] frost: "), 2);
    }
    EXPECT_TRUE(kept_files().isEmpty());
}

// A tick asks to repaint only the bar and the tiles, and nothing when neither moved.
TEST(Splash, ATickRepaintsOnlyTheBarAndTheTiles) {
    Dawnsheet s(0, screen(1920));
    const QRect moving = s._moving_rect();
    const double sc = s._s;
    EXPECT_TRUE(moving.contains(QRectF(dawnsheet::BAR_X * sc, dawnsheet::BAR_Y * sc, dawnsheet::BAR_W * sc,
                                       dawnsheet::BAR_H * sc).toAlignedRect()));
    EXPECT_TRUE(moving.contains(QRectF(1514 * sc, 601 * sc, 70 * sc, 28 * sc).toAlignedRect())) << "percentage";
    for (double x : dawnsheet::TILE_X)
        EXPECT_TRUE(moving.contains(QRectF((x - 6) * sc, dawnsheet::TILE_Y * sc, (dawnsheet::TILE_W + 12) * sc,
                                           dawnsheet::TILE_H * sc).toAlignedRect()));
    EXPECT_LT(moving.width() * moving.height(), s.width() * s.height() / 5);
}

// Painted whole once, the splash keeps only the part of its still picture beneath what moves: a
// tick's repaint comes from that part and paints what it paints from a picture made whole; a
// paint that reaches further makes the whole picture again.
TEST(Splash, KeepsOnlyTheStillPartBeneathWhatMoves) {
    Dawnsheet s(0, screen(1000));
    set_phase(s);
    painted(s);
    EXPECT_EQ(s._stills_made, 1);
    EXPECT_LT(s._still_kept().width() * s._still_kept().height(), s.width() * s.height() / 4);
    const QRect moving = s._moving_rect();
    auto part_of = [&](Dawnsheet& d) {
        QImage part(d.size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        d.render(&part, moving.topLeft(), QRegion(moving), QWidget::DrawChildren);  // the region lands at the offset
        return part;
    };
    for (const double shown : {61.0, 88.5}) {
        s._shown = shown;
        s._glow = {1.0, 1.0, 0.8, 0.3, 0.02};
        const QImage part = part_of(s);
        EXPECT_EQ(s._stills_made, shown == 61.0 ? 1 : 2) << shown;
        Dawnsheet fresh(0, screen(1000));  // its first paint makes the picture whole
        fresh._shown = s._shown;
        fresh._glow = s._glow;
        EXPECT_EQ(zuvo::test::max_channel_diff(part, part_of(fresh)), 0) << shown;
        EXPECT_EQ(fresh._stills_made, 1);
        painted(s);  // beyond the kept part: made whole again
        EXPECT_EQ(s._stills_made, shown == 61.0 ? 2 : 3) << shown;
    }
}
