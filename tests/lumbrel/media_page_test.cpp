// The media page against a recording pellhand: toggles, status lines, media keys, screenshots
// and the thumbnail grid.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "fixture.h"
#include "zuvo_test/wait.h"
#include "lumbrel/media_page.h"
#include "recording_pellhand.h"

using namespace lumbrel;
using lumbrel_test::FakeWindow;
using lumbrel_test::find_button;

namespace {

// A window covering the offscreen screen, so that there is something to capture.
std::unique_ptr<QWidget> screen_content() {
    auto w = std::make_unique<QWidget>();
    w->setWindowFlags(Qt::FramelessWindowHint);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(255, 0, 0));
    w->setPalette(p);
    w->setGeometry(QGuiApplication::primaryScreen()->geometry());
    w->show();
    zuvo::test::wait_until([&] { return w->windowHandle() && w->windowHandle()->isExposed(); });
    QCoreApplication::processEvents();
    return w;
}

// Deferred deletions done, so findChildren sees only live widgets.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

class MediaPageTest : public lumbrel_test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        act = std::make_unique<lumbrel_test::RecordingPellhand>();
        shots = pellhand::SHOT_DIR();
    }
    void TearDown() override {
        act.reset();
        PageTest::TearDown();
    }
    // A screenshot file `age` seconds old, filled with `color`.
    QString add_shot(const QString& name, int age, QSize size = {40, 30}, QColor color = Qt::darkCyan) {
        QDir().mkpath(shots);
        const QString path = shots + QLatin1Char('/') + name;
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        EXPECT_TRUE(img.save(path, "PNG"));
        age_file(path, age);
        return path;
    }
    static void age_file(const QString& path, int age) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
    }
    // Grid cell -> tooltip of its thumbnail; empty when the cell holds none.
    QString cell(MediaPage& page, int r, int c) {
        QLayoutItem* it = page.grid->itemAtPosition(r, c);
        return it && it->widget() ? it->widget()->toolTip() : QString();
    }

    FakeWindow win;
    std::unique_ptr<lumbrel_test::RecordingPellhand> act;
    QString shots;
};

TEST_F(MediaPageTest, BuildsTheCardsAndLeavesTheCameraHolderEmpty) {
    add_shot("ZUVO_1.png", 10);
    MediaPage page(&win.bus);
    // Before the first show: "false" texts, no thumbnails, no call into pellhand.
    EXPECT_EQ(page.cam_lbl->text(), "Camera band hai");
    EXPECT_EQ(page.ss_lbl->text(), "Band hai — ON karne par ZUVO aapki screen dekh sakti hai");
    EXPECT_EQ(page.grid->count(), 0);
    EXPECT_EQ(page.grid->spacing(), 8);
    EXPECT_EQ(page.cam_btn->text(), "  Camera ON/OFF");
    EXPECT_EQ(page.ss_btn->text(), "  Screen share ON/OFF");

    ASSERT_NE(page.cam_holder, nullptr);
    EXPECT_EQ(page.cam_holder->minimumHeight(), 300);
    EXPECT_EQ(page.cam_holder->styleSheet(), "background:transparent;");
    auto* lay = qobject_cast<QVBoxLayout*>(page.cam_holder->layout());
    ASSERT_NE(lay, nullptr);
    EXPECT_EQ(lay->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(lay->count(), 0);
    EXPECT_TRUE(page.cam_holder->findChildren<QWidget*>().isEmpty());

    // The window's panel goes in and stays the only thing there.
    auto* panel = new QLabel("camera");
    lay->addWidget(panel);
    page.resize(1100, 900);
    page.show();
    settle();
    EXPECT_GE(page.cam_holder->height(), 300);
    EXPECT_EQ(panel->parentWidget(), page.cam_holder);

    ASSERT_EQ(page.key_btns.size(), 4u);
    for (QPushButton* b : page.key_btns) {
        EXPECT_TRUE(b->text().trimmed().isEmpty());
        EXPECT_EQ(b->width(), 60);
        EXPECT_EQ(b->height(), 40);
    }
    EXPECT_TRUE(act->opened().isEmpty());
    EXPECT_EQ(win.rec.total(), 0) << win.rec.summary();
}

TEST_F(MediaPageTest, TogglesOnlyAskTheWindowAndStatusFollowsThePublishedState) {
    MediaPage page(&win.bus);  // never shown: state_changed still refreshes
    page.cam_btn->click();
    EXPECT_EQ(win.rec.count("camera_toggle"), 1);
    page.ss_btn->click();
    EXPECT_EQ(win.rec.count("screenshare_toggle"), 1);
    EXPECT_EQ(win.rec.total(), 2) << win.rec.summary();
    EXPECT_EQ(page.cam_lbl->text(), "Camera band hai");  // the click alone changes nothing

    const struct { zuvo::Json cam, screen; const char* cam_text; const char* ss_text; } cases[] = {
        {true, false, "● Camera LIVE — ZUVO dekh rahi hai", "Band hai — ON karne par ZUVO aapki screen dekh sakti hai"},
        {false, true, "Camera band hai", "● Screen LIVE — ZUVO aapki screen dekh rahi hai"},
        {1, "yes", "● Camera LIVE — ZUVO dekh rahi hai", "● Screen LIVE — ZUVO aapki screen dekh rahi hai"},
        {0, "", "Camera band hai", "Band hai — ON karne par ZUVO aapki screen dekh sakti hai"},
    };
    const QString css = page.cam_lbl->styleSheet();
    for (const auto& c : cases) {
        win.state()["cam_on"] = c.cam;
        win.state()["screen_on"] = c.screen;
        win.publish();
        EXPECT_EQ(page.cam_lbl->text(), c.cam_text) << c.cam.dump();
        EXPECT_EQ(page.ss_lbl->text(), c.ss_text) << c.screen.dump();
        EXPECT_EQ(page.cam_btn->text(), "  Camera ON/OFF");
        EXPECT_EQ(page.ss_btn->text(), "  Screen share ON/OFF");
    }
    EXPECT_EQ(page.cam_lbl->styleSheet(), css);
}

TEST_F(MediaPageTest, MediaKeysDriveThePlayerAndMixerAndReportNothing) {
    MediaPage page(&win.bus);
    for (QPushButton* b : page.key_btns) b->click();
    EXPECT_EQ(act->programs(), QStringList({"playerctl previous", "playerctl play-pause",
                                            "playerctl next",
                                            "pactl set-sink-mute @DEFAULT_SINK@ toggle"}));
    // A key that fails is silent too.
    act->runner.script("playerctl", {}, zuvo::platform::program_failed(1, "No players found"));
    page.key_btns[1]->click();
    EXPECT_EQ(win.rec.total(), 0) << win.rec.summary();
}

TEST_F(MediaPageTest, GridShowsThreePerRowInListOrderAndSkipsUnreadableFiles) {
    std::vector<QString> names;
    for (int i = 0; i < 9; ++i) {
        const QString name = QStringLiteral("ZUVO_%1.png").arg(i);
        names.push_back(name);
        add_shot(name, 100 + 10 * i);  // ZUVO_0 newest; ZUVO_8 is the ninth, not shown
    }
    QFile broken(shots + "/ZUVO_2.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a png");
    broken.close();
    age_file(shots + "/ZUVO_2.png", 120);

    MediaPage page(&win.bus);
    page.show();
    settle();
    EXPECT_EQ(page.grid->count(), 7);
    EXPECT_EQ(cell(page, 0, 0), "ZUVO_0.png");
    EXPECT_EQ(cell(page, 0, 1), "ZUVO_1.png");
    EXPECT_EQ(cell(page, 0, 2), "");  // unreadable: its cell stays empty
    EXPECT_EQ(cell(page, 1, 0), "ZUVO_3.png");
    EXPECT_EQ(cell(page, 2, 1), "ZUVO_7.png");
    EXPECT_EQ(cell(page, 2, 2), "");
    EXPECT_EQ(page.grid->rowCount(), 3);

    auto* thumb = qobject_cast<QPushButton*>(page.grid->itemAtPosition(1, 0)->widget());
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->size(), QSize(198, 118));
    EXPECT_EQ(thumb->iconSize(), QSize(190, 110));
    EXPECT_TRUE(thumb->text().isEmpty());
    EXPECT_EQ(thumb->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(thumb->styleSheet().endsWith("QPushButton:hover{border:1px solid #FF2E43;}"));
    thumb->click();
    EXPECT_EQ(act->opened(), QStringList({shots + "/ZUVO_3.png"}));
    EXPECT_EQ(win.rec.total(), 0) << win.rec.summary();

    // Shown again: rebuilt, not doubled.
    page.hide();
    page.show();
    settle();
    EXPECT_EQ(page.grid->count(), 7);
    int thumbs = 0;
    for (QPushButton* b : page.findChildren<QPushButton*>()) thumbs += b->iconSize() == QSize(190, 110);
    EXPECT_EQ(thumbs, 7);
}

TEST_F(MediaPageTest, ThumbnailsKeepTheTopLeftOfAnOverflowingImage) {
    // Wide: left part red, right part blue. Tall: top part green, rest blue.
    QImage wide(400, 110, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 200; ++x) wide.setPixel(x, y, qRgb(255, 0, 0));
    QImage tall(190, 440, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 190; ++x) tall.setPixel(x, y, qRgb(0, 255, 0));
    const QImage w = MediaPage::thumbnail(QPixmap::fromImage(wide)).toImage();
    const QImage t = MediaPage::thumbnail(QPixmap::fromImage(tall)).toImage();
    ASSERT_EQ(w.size(), QSize(190, 110));
    ASSERT_EQ(t.size(), QSize(190, 110));
    for (QPoint p : {QPoint(2, 2), QPoint(187, 55), QPoint(95, 107)}) {
        EXPECT_GT(qRed(w.pixel(p)), 200) << p.x() << "," << p.y();  // a centred cut would show blue on the right
        EXPECT_GT(qGreen(t.pixel(p)), 200) << p.x() << "," << p.y();
    }
    // A small image is blown up to cover the whole box.
    QImage small(19, 22, QImage::Format_RGB32);
    small.fill(Qt::yellow);
    const QImage s = MediaPage::thumbnail(QPixmap::fromImage(small)).toImage();
    EXPECT_EQ(s.size(), QSize(190, 110));
    EXPECT_EQ(s.pixelColor(189, 109), QColor(Qt::yellow));
}

TEST_F(MediaPageTest, ScreenshotToastsTheFileNameAndShowsItAtOnce) {
    add_shot("ZUVO_old.png", 500);
    MediaPage page(&win.bus);
    page.resize(900, 700);
    page.show();
    settle();
    ASSERT_EQ(page.grid->count(), 1);
    const auto screen = screen_content();
    find_button(page, "Screenshot lo")->click();
    settle();
    ASSERT_EQ(win.rec.count("toast"), 1);
    const QString toast = win.rec.of("toast")[0][0].toString();
    ASSERT_TRUE(toast.startsWith("✓ Saved: ZUVO_")) << toast.toStdString();
    const QString name = toast.mid(QStringLiteral("✓ Saved: ").size());
    EXPECT_FALSE(name.contains('/'));
    EXPECT_TRUE(QFile::exists(shots + "/" + name));
    EXPECT_EQ(page.grid->count(), 2);
    EXPECT_EQ(cell(page, 0, 0), name);  // newest first
    EXPECT_EQ(cell(page, 0, 1), "ZUVO_old.png");
}

TEST_F(MediaPageTest, FailedScreenshotToastsFromTheLastSeparatorAndStillRebuilds) {
    add_shot("ZUVO_a.png", 50);
    MediaPage page(&win.bus);
    page.show();
    settle();
    ASSERT_EQ(page.grid->count(), 1);
    // Nothing on the screen to capture.
    find_button(page, "Screenshot lo")->click();
    settle();
    EXPECT_EQ(win.rec.of("toast").value(0).value(0).toString(), "✗ Screenshot nahi le paya: screen nahi mili");
    EXPECT_EQ(page.grid->count(), 1);
    win.rec.clear();
    // The screenshots folder turns into a file: the capture cannot be saved, the listing is empty.
    const auto screen = screen_content();
    ASSERT_TRUE(QDir(shots).removeRecursively());
    QFile blocker(shots);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    find_button(page, "Screenshot lo")->click();
    settle();
    ASSERT_EQ(win.rec.count("toast"), 1);
    EXPECT_EQ(win.rec.of("toast")[0][0].toString(), "✗ ZUVO Screenshots");
    EXPECT_EQ(page.grid->count(), 0);

    const struct { const char* in; const char* out; } names[] = {
        {"C:\\Users\\me\\Pictures\\shot.png", "shot.png"}, {"/a/b\\c", "c"}, {"no separator", "no separator"},
        {"ends/", ""}};
    for (const auto& n : names) EXPECT_EQ(MediaPage::last_component(n.in), n.out) << n.in;
}

TEST_F(MediaPageTest, FolderButtonCreatesTheFolderBeforeOpeningIt) {
    ASSERT_FALSE(QFileInfo::exists(shots));
    MediaPage page(&win.bus);
    find_button(page, "Folder kholo")->click();
    EXPECT_TRUE(QFileInfo(shots).isDir());
    EXPECT_EQ(act->opened(), QStringList({shots}));
    // Opening that fails reports nothing either.
    act->refuse_opening();
    find_button(page, "Folder kholo")->click();
    EXPECT_EQ(win.rec.total(), 0) << win.rec.summary();
}
