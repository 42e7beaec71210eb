// read_screen and read_active_window on a fixture screen with a queued OCR engine.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "dernwick/surface.h"
#include "dernwick/tasks.h"
#include "screen_fixture.h"
#include "zuvo_test/log_capture.h"

namespace {

using namespace dernwick;
using dernwick_test::solid;

class ScreenTools : public dernwick_test::ScreenTest {};

TEST_F(ScreenTools, WithoutTheEngineBothAnswerTheirInstallTexts) {
    EXPECT_EQ(read_screen(), QStringLiteral("❌ Tesseract OCR install nahi hai.\nKESMAR se bolo: 'OCR install karo'\n"
                                            "Ya manually: winget install UB-Mannheim.TesseractOCR"));
    EXPECT_EQ(read_active_window(), QStringLiteral("❌ Tesseract install karo: 'ocr install karo' bolo"));
    EXPECT_EQ(screen_.captures + screen_.screenshots, 0);
}

TEST_F(ScreenTools, RegionsCropTheFixtureAndLogTheirSizes) {
    with_engine();
    engine_.answer({"Line one\nx\n  line two  "});
    struct Case { QString region; QSize size; };
    const Case cases[] = {{"full", {1920, 1080}}, {"TOP", {1920, 540}}, {"bottom", {1920, 540}}, {"left", {960, 1080}},
                          {"right", {960, 1080}}, {"center", {960, 540}}, {"middle", {1920, 1080}}};
    for (const Case& c : cases) {
        zuvo::test::LogCapture log;
        engine_.images.clear();
        EXPECT_EQ(read_screen(c.region), QStringLiteral("🖥️ Screen (") + c.region + QStringLiteral("):\nLine one\nline two"));
        EXPECT_EQ(log.lines().mid(0, 3),
                  QStringList({QStringLiteral("[Screen] Screenshot size: (1920, 1080)"),
                               QStringLiteral("[Screen] Cropped to: (%1, %2) (%3)").arg(c.size.width()).arg(c.size.height()).arg(c.region),
                               QStringLiteral("[Screen] OCR result length: 21")}));
        ASSERT_FALSE(engine_.images.empty());
        EXPECT_EQ(engine_.images.front().size(), c.size) << c.region.toStdString();
    }
    // The centre and the right half are the right boxes: mark their corners.
    screen_.image.setPixelColor(480, 270, Qt::black);
    screen_.image.setPixelColor(960, 0, Qt::black);
    engine_.images.clear();
    read_screen(QStringLiteral("center"));
    EXPECT_EQ(engine_.images.front().pixelColor(0, 0), QColor(Qt::black));
    engine_.images.clear();
    read_screen(QStringLiteral("right"));
    EXPECT_EQ(engine_.images.front().pixelColor(0, 0), QColor(Qt::black));
}

TEST_F(ScreenTools, KeptLinesDropShortOnesAndStopAtEighty) {
    with_engine();
    engine_.answer({"a\nb\nc d"});
    EXPECT_EQ(read_screen(), QStringLiteral("🖥️ Screen (full):\nc d"));
    engine_.answer({"a\nb\nc"});
    EXPECT_EQ(read_screen(), QStringLiteral("🖥️ Screen (full):\n")) << "passes the 3-character test, keeps nothing";
    QStringList hundred;
    for (int i = 0; i < 100; ++i) hundred << QStringLiteral("row %1").arg(i);
    engine_.answer({hundred.join('\n').toUtf8()});
    EXPECT_EQ(read_screen(), QStringLiteral("🖥️ Screen (full):\n") + hundred.mid(0, 80).join('\n'));
}

TEST_F(ScreenTools, TooLittleTextKeepsTheDebugImage) {
    with_engine();
    engine_.answer({" ab "});
    const QString path = QDir(DEBUG_DIR()).filePath(QStringLiteral("screen_debug.png"));
    EXPECT_EQ(read_screen(QStringLiteral("left")),
              QStringLiteral("❌ Screen pe koi text nahi mila.\n   Screenshot saved: ") + path +
                  QStringLiteral("\n   Check karo ki Tesseract sahi install hua: /usr/bin/tesseract"));
    EXPECT_EQ(QImage(path).size(), QSize(960, 1080));
    QDir(DEBUG_DIR()).removeRecursively();
    EXPECT_EQ(read_screen(), QStringLiteral("❌ Screen pe koi text nahi mila aur screenshot save bhi nahi hua."));
}

TEST_F(ScreenTools, NoCaptureGivesTheFailureText) {
    with_engine();
    zuvo::test::LogCapture log;
    screen_.capture_fails = true;
    screen_.screenshot_fails = true;
    EXPECT_EQ(read_screen(), QStringLiteral("❌ Screenshot lena fail hua — XTest ya Qt screen capture install karo"));
    EXPECT_TRUE(log.contains(QStringLiteral("[QScreen] capture refused")));
    EXPECT_TRUE(log.contains(QStringLiteral("[Screenshot GUI] screenshot refused")));
    screen_.capture_fails = false;
    engine_.answer({"from the fallback? no: capture"});
    EXPECT_TRUE(read_screen().startsWith(QStringLiteral("🖥️ Screen (full):\n")));
}

TEST_F(ScreenTools, ActiveWindowIsNamedOrFallsBackToTheWholeScreen) {
    with_engine();
    windows_.active_id = windows_.add(QStringLiteral("  Editor — main.py  "), QRect(100, 50, 400, 300));
    engine_.answer({"def main():\n    pass"});
    EXPECT_EQ(read_active_window(), QStringLiteral("🪟 Editor — main.py:\ndef main():\npass"));
    EXPECT_EQ(engine_.images.front().size(), QSize(400, 300));

    // An empty title.
    windows_.windows.front().title = QString();
    EXPECT_EQ(read_active_window(), QStringLiteral("🪟 :\ndef main():\npass"));

    // Too little text in the window: the whole-screen reading.
    engine_.answer({"", "", "", "whole screen text"});
    EXPECT_EQ(read_active_window(), QStringLiteral("🖥️ Screen (full):\nwhole screen text"));

    // No capture of the window at all.
    engine_.answer({"screen again"});
    screen_.capture_fails = true;
    set_flags(true, false);
    EXPECT_EQ(read_active_window(), QStringLiteral("❌ Screenshot lena fail hua — XTest ya Qt screen capture install karo"));
}

TEST_F(ScreenTools, ReachedThroughTheDispatcher) {
    with_engine();
    engine_.answer({"dispatched text"});
    EXPECT_EQ(call_tool(QStringLiteral("read_screen"), zuvo::Json{{"region", "top"}}),
              QStringLiteral("🖥️ Screen (top):\ndispatched text"));
    EXPECT_EQ(call_tool(QStringLiteral("proactive_off"), zuvo::Json::object()), QStringLiteral("✅ Proactive Mode OFF"));
}

}  // namespace
