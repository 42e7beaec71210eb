// The screen-share manager and button of the built plugin.
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "panecast_fixture.h"
#include "zuvo_test/child_test.h"
#include "zuvo_test/wait.h"

using panecast_test::on_x;
using panecast_test::plugin;

namespace {

// Everything the manager says, in order; frames as "frame" with their arrival times kept aside.
class Recorder : public QObject {
    Q_OBJECT
public:
    explicit Recorder(QObject* source) {
        connect(source, SIGNAL(sig_started()), this, SLOT(started()));
        connect(source, SIGNAL(sig_stopped()), this, SLOT(stopped()));
        connect(source, SIGNAL(sig_error(QString)), this, SLOT(error(QString)));
        connect(source, SIGNAL(sig_status(QString)), this, SLOT(status(QString)));
        connect(source, SIGNAL(sig_frame_ready(QString)), this, SLOT(frame(QString)));
        clock.start();
    }
    QStringList seen;
    QStringList frames;
    std::vector<qint64> at;
    QElapsedTimer clock;

public slots:
    void started() { seen << "started"; }
    void stopped() { seen << "stopped"; }
    void error(const QString& t) { seen << "error: " + t; }
    void status(const QString& t) { seen << "status: " + t; }
    void frame(const QString& b64) {
        seen << "frame";
        frames << b64;
        at.push_back(clock.elapsed());
    }
};

QImage decode(const QString& b64) { return QImage::fromData(QByteArray::fromBase64(b64.toLatin1()), "JPG"); }

// A patch of pure colour on the screen, above everything else, near the bottom-right corner.
class Patch : public QWidget {
public:
    Patch() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(255, 0, 0));
        setPalette(p);
        setAutoFillBackground(true);
        const QSize s = QGuiApplication::primaryScreen()->size();
        setGeometry(s.width() - 170, s.height() - 130, 140, 100);
    }
};

QSize expected_frame(const QSize& screen) {
    if (screen.width() <= 1280) return screen;
    return QSize(1280, int(std::lround(screen.height() * 1280.0 / screen.width())));
}

TEST(Panecast, FramesComeAtTheRateShowTheScreenAndStopWithIt) {
    if (!on_x()) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(plugin());
    Patch patch;
    patch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&patch));
    QTest::qWait(200);

    auto mgr = plugin()->make_manager(4.0);
    ASSERT_TRUE(mgr && mgr->object());
    Recorder rec(mgr->object());
    EXPECT_FALSE(mgr->is_active());
    mgr->toggle();
    EXPECT_TRUE(mgr->is_active());
    ASSERT_GE(rec.seen.size(), 3) << rec.seen.join('\n').toStdString();
    EXPECT_EQ(rec.seen[0], "started");
    EXPECT_TRUE(rec.seen[1].startsWith("status: ")) << rec.seen[1].toStdString();
    EXPECT_TRUE(rec.seen[1].contains("4 fps")) << rec.seen[1].toStdString();
    EXPECT_EQ(rec.seen[2], "frame") << "the first frame comes at once";

    // About four frames a second.
    ASSERT_TRUE(zuvo::test::wait_until([&] { patch.raise(); return rec.at.size() >= 11; }, 15000));
    std::vector<qint64> gaps;
    for (size_t i = 1; i < rec.at.size(); ++i) gaps.push_back(rec.at[i] - rec.at[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const qint64 median = gaps[gaps.size() / 2];
    EXPECT_GE(median, 180) << "gaps (ms), sorted: " << ::testing::PrintToString(gaps);
    EXPECT_LE(median, 400) << "gaps (ms), sorted: " << ::testing::PrintToString(gaps);

    // Every frame is a JPEG of the screen, at most 1280 pixels wide; the patch shows where it is.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QSize want = expected_frame(screen);
    const double f = double(want.width()) / screen.width();
    const QPoint centre(int((patch.x() + patch.width() / 2) * f), int((patch.y() + patch.height() / 2) * f));
    bool shown = false;
    for (const QString& b64 : rec.frames) {
        const QImage img = decode(b64);
        ASSERT_FALSE(img.isNull()) << "not a JPEG";
        EXPECT_EQ(img.width(), want.width());
        EXPECT_NEAR(img.height(), want.height(), 1);
        const QColor c = img.pixelColor(centre);
        if (c.red() > 200 && c.green() < 70 && c.blue() < 70) shown = true;
    }
    EXPECT_TRUE(shown) << "the red patch at " << centre.x() << "," << centre.y() << " of the frame";
    const QColor corner = decode(rec.frames.last()).pixelColor(int((patch.x() - 60) * f), int((patch.y() - 60) * f));
    EXPECT_FALSE(corner.red() > 200 && corner.green() < 70 && corner.blue() < 70) << "red only where the patch is";

    // Stop: one "stopped", no frame after it, and a second stop says nothing.
    mgr->toggle();
    EXPECT_FALSE(mgr->is_active());
    EXPECT_EQ(rec.seen.last(), "stopped");
    const int frames = rec.frames.size();
    QTest::qWait(900);
    EXPECT_EQ(rec.frames.size(), frames);
    mgr->stop();
    EXPECT_EQ(rec.seen.count("stopped"), 1);

    // Sharing again starts again; shutdown ends it for good.
    rec.seen.clear();
    mgr->start();
    EXPECT_EQ(rec.seen.value(0), "started");
    EXPECT_TRUE(QMetaObject::invokeMethod(mgr->object(), "shutdown"));
    EXPECT_EQ(rec.seen.last(), "stopped");
    EXPECT_FALSE(mgr->is_active());
    mgr->toggle();
    EXPECT_FALSE(mgr->is_active()) << "no start after shutdown";
    EXPECT_EQ(rec.seen.count("started"), 1);
}

TEST(Panecast, ButtonLooksLikeASwitchAndOnlyClicksSignal) {
    ASSERT_TRUE(plugin());
    std::unique_ptr<panecast::ScreenShareButton> b(plugin()->make_button(nullptr));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), QSize(112, 36));
    EXPECT_EQ(b->minimumSize(), QSize(112, 36));
    EXPECT_EQ(b->maximumSize(), QSize(112, 36));
    EXPECT_TRUE(b->isCheckable());
    EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(b->text().contains("Share"));
    QSignalSpy clicks(b.get(), &QPushButton::clicked);
    b->set_sharing(true);
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(b->text().contains("Sharing"));
    EXPECT_EQ(clicks.count(), 0) << "told state is not a click";
    b->set_sharing(false);
    EXPECT_FALSE(b->isChecked());
    b->click();
    EXPECT_EQ(clicks.count(), 1);
}

// Without a screen image (here the "minimal" platform, which hands out none) sharing does not
// start and says why.
TEST(PanecastNoScreen, SharingDoesNotStartAndSaysWhy) {
    if (qgetenv("PANECAST_TEST_PLATFORM") == "minimal") GTEST_SKIP() << "the child itself";
    const QString failed = zuvo::test::run_child_test("PanecastNoScreen.Child", "PANECAST_TEST_PLATFORM", "minimal");
    EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
}

TEST(PanecastNoScreen, Child) {
    if (qgetenv("PANECAST_TEST_PLATFORM") != "minimal") GTEST_SKIP() << "runs as the child of the test above";
    ASSERT_TRUE(plugin());
    auto mgr = plugin()->make_manager(1.0);
    Recorder rec(mgr->object());
    mgr->toggle();
    EXPECT_FALSE(mgr->is_active());
    ASSERT_EQ(rec.seen.size(), 1) << rec.seen.join('\n').toStdString();
    EXPECT_TRUE(rec.seen[0].startsWith("error: Screen capture nahi ho paya")) << rec.seen[0].toStdString();
    EXPECT_TRUE(rec.seen[0].contains("Wayland"));
    QTest::qWait(1500);
    EXPECT_EQ(rec.seen.size(), 1) << "no timer runs after a failed start";
}

}  // namespace

#include "panecast_test.moc"
