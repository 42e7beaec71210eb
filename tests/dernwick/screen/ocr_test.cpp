// The OCR engine's look-up, install and report; captures, the three passes, base64 images and
// the model question.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "oraclet/oraclet.h"
#include "screen_fixture.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/log_capture.h"

namespace {

using namespace dernwick;
using dernwick_test::solid;
using zuvo::platform::program_failed;
using zuvo::platform::program_ok;
using zuvo::platform::ProgramOutcome;

class Ocr : public dernwick_test::ScreenTest {
protected:
    QStringList programs() const {
        QStringList out;
        for (const auto& c : engine_.calls()) out << c.program;
        return out;
    }
};

TEST_F(Ocr, LookUpTriesTheFourPlacesThenTheSearchPath) {
    EXPECT_FALSE(HAS_TESS()) << "the load's look-up found nothing on the fake runner";
    EXPECT_FALSE(_setup_tesseract());
    EXPECT_FALSE(HAS_TESS());
    EXPECT_TRUE(TESS_CMD().isEmpty());

    // Candidate 3 is a relative path without LOCALAPPDATA; a folder there counts.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(home().path());
    QDir().mkpath(QStringLiteral("Programs/Tesseract-OCR/tesseract.exe"));
    engine_.install(QStringLiteral("tesseract"));
    EXPECT_TRUE(_setup_tesseract());
    EXPECT_EQ(TESS_CMD(), QStringLiteral("Programs/Tesseract-OCR/tesseract.exe"));
    QDir(QStringLiteral("Programs")).removeRecursively();
    QDir::setCurrent(cwd);

    // USERPROFILE's place comes before the search path.
    qputenv("USERPROFILE", home().path().toUtf8());
    QDir().mkpath(home().path() + "/AppData/Local/Tesseract-OCR");
    QFile f(home().path() + "/AppData/Local/Tesseract-OCR/tesseract.exe");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(_setup_tesseract());
    EXPECT_EQ(TESS_CMD(), home().path() + "/AppData/Local/Tesseract-OCR/tesseract.exe");
    qunsetenv("USERPROFILE");

    // LOCALAPPDATA's place comes before USERPROFILE's.
    qputenv("LOCALAPPDATA", home().path().toUtf8());
    qputenv("USERPROFILE", home().path().toUtf8());
    QDir().mkpath(home().path() + "/Programs/Tesseract-OCR/tesseract.exe");
    EXPECT_TRUE(_setup_tesseract());
    EXPECT_EQ(TESS_CMD(), home().path() + "/Programs/Tesseract-OCR/tesseract.exe");
    qunsetenv("LOCALAPPDATA");
    qunsetenv("USERPROFILE");

    // Then the search path; a later miss keeps what was found.
    EXPECT_TRUE(_setup_tesseract());
    EXPECT_EQ(TESS_CMD(), QStringLiteral("/usr/bin/tesseract"));
    zuvo::platform::FakeProgramRunner none;
    zuvo::platform::set_program_runner(&none);
    EXPECT_FALSE(_setup_tesseract());
    EXPECT_TRUE(HAS_TESS());
    EXPECT_EQ(TESS_CMD(), QStringLiteral("/usr/bin/tesseract"));
}

TEST_F(Ocr, TheRealEngineIsFoundWithItsVersion) {
    const QString real = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (real.isEmpty()) GTEST_SKIP() << "tesseract-ocr is not installed";
    zuvo::platform::set_program_runner(nullptr);
    EXPECT_TRUE(_setup_tesseract());
    EXPECT_EQ(TESS_CMD(), real);
    const QString report = check_ocr_status();
    EXPECT_TRUE(report.contains(QStringLiteral("Tesseract path  : ") + real)) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\nVersion         : tesseract 5"))) << report.toStdString();
}

TEST_F(Ocr, InstallChainWingetChocoThenManualText) {
    const QString manual = QStringLiteral(
        "⚠️ Auto-install failed. Manual install karo:\n"
        "1. https://github.com/UB-Mannheim/tesseract/wiki se download karo\n"
        "2. Install karo (default path: C:\\Program Files\\Tesseract-OCR\\)\n"
        "3. KESMAR restart karo");
    // Neither package manager here.
    EXPECT_EQ(ocr_install(), manual + QStringLiteral("\n\nInstall ke baad KESMAR restart karo."));
    const auto calls = engine_.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].program, QStringLiteral("winget"));
    EXPECT_EQ(calls[0].args, QStringList({"install", "UB-Mannheim.TesseractOCR", "--silent", "--accept-source-agreements",
                                          "--accept-package-agreements"}));
    EXPECT_EQ(calls[0].timeout_ms, 120000);
    EXPECT_EQ(calls[1].program, QStringLiteral("choco"));
    EXPECT_EQ(calls[1].args, QStringList({"install", "tesseract", "-y", "--no-progress"}));
    EXPECT_EQ(calls[1].timeout_ms, 120000);

    // winget fails, choco works but the engine stays out of sight.
    engine_.script(QStringLiteral("winget"), {}, program_failed(1));
    engine_.script(QStringLiteral("choco"), {}, program_ok());
    EXPECT_EQ(ocr_install(), QStringLiteral("✅ Tesseract installed via chocolatey!\n\nInstall ke baad KESMAR restart karo."));
    engine_.script(QStringLiteral("winget"), {}, program_ok());
    EXPECT_EQ(_install_tesseract_auto(), QStringLiteral("✅ Tesseract installed via winget!"));

    // An install that puts the engine on the path.
    engine_.install(QStringLiteral("tesseract"));
    set_tesseract(false, QString());
    EXPECT_EQ(ocr_install(), QStringLiteral("✅ Tesseract already installed:\n   /usr/bin/tesseract"));
}

TEST_F(Ocr, StatusReportLinesArePadded) {
    EXPECT_EQ(check_ocr_status(), QStringLiteral("🔍 OCR Status Check:\n\n"
                                                 "Tesseract found : ❌ NO\n"
                                                 "OCR binding     : ✅ installed\n"
                                                 "Qt (QImage)     : ✅\n"
                                                 "Qt (screenshot) : ✅\n"
                                                 "XTest           : ✅\n"
                                                 "OpenCV          : ✅\n"
                                                 "\n❌ FIX: KESMAR se bolo 'ocr install karo'\n"
                                                 "   Ya CMD mein: winget install UB-Mannheim.TesseractOCR"));
    set_flags(false, false);
    engine_.script(QStringLiteral("tesseract"), {"--version"}, program_failed(0, "tesseract 9.9 on stderr\nmore"));
    const QString report = check_ocr_status();
    EXPECT_TRUE(report.startsWith(QStringLiteral("🔍 OCR Status Check:\n\nTesseract found : ✅ YES\n"
                                                 "Tesseract path  : /usr/bin/tesseract\n"
                                                 "Version         : tesseract 9.9 on stderr\n")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Qt (screenshot) : ⚠️ apt install libqt5gui5 (optional)\n")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("XTest           : ⚠️ apt install libxtst6 (fallback)\nOpenCV          : ✅")));
    // A version query that cannot run drops only its line; the engine stays found.
    engine_.script(QStringLiteral("tesseract"), {"--version"}, ProgramOutcome{true, true, -1, {}, {}});
    EXPECT_FALSE(check_ocr_status().contains(QStringLiteral("Version")));
    zuvo::platform::FakeProgramRunner gone;
    zuvo::platform::set_program_runner(&gone);
    EXPECT_TRUE(check_ocr_status().contains(QStringLiteral("Tesseract found : ✅ YES\nTesseract path  : /usr/bin/tesseract\nOCR binding")));
}

TEST_F(Ocr, WindowRectangleIsClamped) {
    struct Case { QRect window; bool any; QRect want; };
    const Case cases[] = {
        {QRect(QPoint(-8, -8), QPoint(1927, 1047)), true, QRect(0, 0, 1936, 1056)},
        {QRect(200, 300, 50, 30), true, QRect(200, 300, 100, 100)},
        {QRect(), false, QRect(0, 0, 100, 100)},
    };
    for (const Case& c : cases) {
        windows_.windows.clear();
        windows_.active_id = c.any ? windows_.add(QStringLiteral("w"), c.window) : 0;
        const auto r = _get_active_hwnd_rect();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.want);
    }
    windows_.is_available = false;
    EXPECT_FALSE(_get_active_hwnd_rect().has_value());
}

TEST_F(Ocr, ScreenshotFallsBackAndCrops) {
    screen_.image = solid(1920, 1080, Qt::red);
    EXPECT_EQ(_take_screenshot().size(), QSize(1920, 1080));
    EXPECT_EQ(_take_screenshot().format(), QImage::Format_RGB888);
    EXPECT_EQ(_take_screenshot(QRect(10, 20, 300, 200)).size(), QSize(300, 200));
    screen_.capture_fails = true;
    // The fallback screenshot: a region with only a width is 0, 0, 800, 1080.
    EXPECT_EQ(_take_screenshot(QRect(0, 0, 800, 1080)).size(), QSize(800, 1080));
    EXPECT_EQ(_take_screenshot(QRect()).size(), QSize(1920, 1080)) << "an empty region leaves it whole";
    set_flags(true, false);
    EXPECT_TRUE(_take_screenshot().isNull());
    set_flags(true, true);
    screen_.screenshot_fails = true;
    EXPECT_THROW(_take_screenshot(), std::runtime_error) << "a failing fallback reaches the caller";
}

TEST_F(Ocr, PassImagesInvertBelowMeanHundredAndThresholdAt128) {
    const QImage dark = solid(4, 3, QColor(99, 99, 99));
    const QImage p2dark = _ocr_pass2_image(dark);
    EXPECT_EQ(p2dark.size(), QSize(12, 9));
    EXPECT_EQ(qGray(p2dark.pixel(5, 5)), 156) << "inverted, then the flat image stays at its mean";
    EXPECT_EQ(qGray(_ocr_pass2_image(solid(4, 3, QColor(100, 100, 100))).pixel(1, 1)), 100) << "exactly 100 is kept";

    // Contrast 2.5 about the mean of a two-level image.
    QImage two = solid(40, 10, QColor(200, 200, 200));
    QPainter(&two).fillRect(0, 0, 20, 10, QColor(160, 160, 160));
    const QImage p2 = _ocr_pass2_image(two);
    // The mean is about 180 (Lanczos rings a little at the step): 180 + 2.5 × (±20).
    EXPECT_NEAR(qGray(p2.pixel(100, 15)), 230, 3);
    EXPECT_NEAR(qGray(p2.pixel(5, 15)), 130, 3);

    QImage bw = solid(2, 1, QColor(127, 127, 127));
    bw.setPixelColor(1, 0, QColor(128, 128, 128));
    const QImage p3 = _ocr_pass3_image(bw);
    EXPECT_EQ(p3.size(), QSize(4, 2));
    EXPECT_EQ(qGray(p3.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(p3.pixel(3, 0)), 255);
}

TEST_F(Ocr, PassesKeepTheLongestEarliestOnTies) {
    EXPECT_EQ(_ocr_with_tesseract(QImage()), QString());
    EXPECT_TRUE(engine_.calls().empty()) << "no image runs no engine";
    with_engine();
    const QImage img = solid(30, 10);
    struct Case { std::initializer_list<QByteArray> answers; QString want; };
    const Case cases[] = {
        {{"abc\n", "xyz", "def"}, "abc"},
        {{"ab", "  long one  ", "mid"}, "long one"},
        {{"", " ", "only three"}, "only three"},
        {{"", "", ""}, ""},
    };
    for (const Case& c : cases) {
        engine_.answer(c.answers);
        EXPECT_EQ(_ocr_with_tesseract(img), c.want);
    }
    ASSERT_GE(engine_.images.size(), 3u);
    EXPECT_EQ(engine_.images[0].size(), QSize(30, 10));
    EXPECT_EQ(engine_.images[1].size(), QSize(90, 30));
    EXPECT_EQ(engine_.images[2].size(), QSize(60, 20));
    const auto last = engine_.calls().back();
    EXPECT_EQ(last.program, QStringLiteral("/usr/bin/tesseract"));
    EXPECT_EQ(last.args.mid(1), QStringList({"stdout", "--psm", "6", "--oem", "3"}));
}

TEST_F(Ocr, MissingEngineLogsOnceAndStops) {
    zuvo::test::LogCapture log;
    EXPECT_EQ(_ocr_with_tesseract(solid(10, 10)), QString());
    EXPECT_EQ(log.lines().count(QStringLiteral("[OCR] Tesseract not found. KESMAR se bolo: 'OCR install karo'")), 1);
    int runs = 0;
    for (const QString& p : programs()) runs += p.endsWith(QLatin1String("tesseract"));
    EXPECT_EQ(runs, 1) << "no further pass ran";
    // A failing pass is skipped quietly.
    with_engine();
    engine_.script(QStringLiteral("tesseract"), {}, program_failed(1, "bad image"));
    EXPECT_EQ(_ocr_with_tesseract(solid(10, 10)), QString());
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(Ocr, TheRealEngineReadsARenderedLine) {
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
    zuvo::platform::set_program_runner(nullptr);
    ASSERT_TRUE(_setup_tesseract());
    QImage img = solid(640, 80);
    {
        QPainter p(&img);
        QFont f = p.font();
        f.setPixelSize(36);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(10, 10, 620, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Hello Zuvo Screen"));
    }
    EXPECT_TRUE(_ocr_with_tesseract(img).contains(QStringLiteral("Hello"))) << _ocr_with_tesseract(img).toStdString();
}

TEST_F(Ocr, ImageToBase64IsAWholePng) {
    EXPECT_EQ(_img_to_b64(QImage()), QString());
    const QString b64 = _img_to_b64(solid(1, 1));
    EXPECT_FALSE(b64.contains(QLatin1Char('\n')));
    const QByteArray png = QByteArray::fromBase64(b64.toLatin1());
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(png.endsWith(QByteArray::fromHex("49454e44ae426082")));
    auto f = facilities();
    f.HAS_IMAGING = false;
    set_facilities(f);
    EXPECT_EQ(_img_to_b64(solid(1, 1)), QString());
}

class AskModel : public dernwick_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        model = std::make_unique<zuvo::test::FakeHttpServer>();
        qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(model->base_url()));
        oraclet::_reset_bad();
    }
    void TearDown() override {
        model.reset();
        qunsetenv("ZUVO_ENDPOINT_GEMINI_REST");
        oraclet::_reset_bad();
        ScreenTest::TearDown();
    }
    static std::string answer(const std::string& text) {
        return zuvo::json_dumps(
            zuvo::Json{{"candidates", zuvo::Json::array({{{"content", {{"parts", zuvo::Json::array({{{"text", text}}})}}}}})}});
    }
    std::unique_ptr<zuvo::test::FakeHttpServer> model;
};

TEST_F(AskModel, ExactBodiesAndEmptyOnFailure) {
    EXPECT_EQ(_ask_gemini(QStringLiteral("hi")), QString());
    EXPECT_TRUE(model->requests().empty()) << "no key sends nothing";
    init_advanced(QStringLiteral("vision-key-Z93"));
    model->queue("/", {200, answer("  seen it  ")});
    EXPECT_EQ(_ask_gemini(QStringLiteral("what?")), QStringLiteral("seen it"));
    EXPECT_EQ(model->requests().back().body, R"({"contents": [{"parts": [{"text": "what?"}]}]})");
    EXPECT_EQ(_ask_gemini(QStringLiteral("look"), QStringLiteral("QUJD")), QStringLiteral("seen it"));
    EXPECT_EQ(model->requests().back().body,
              R"({"contents": [{"parts": [{"inline_data": {"mime_type": "image/png", "data": "QUJD"}}, {"text": "look"}]}]})");

    zuvo::test::LogCapture log;
    model->clear();
    model->queue("/", {500, R"({"error":{"message":"boom"}})"});
    EXPECT_EQ(_ask_gemini(QStringLiteral("fail")), QString());
    bool tagged = false;
    for (const QString& l : log.lines()) {
        EXPECT_FALSE(l.contains(QStringLiteral("vision-key-Z93"))) << l.toStdString();
        tagged = tagged || l.startsWith(QStringLiteral("[Gemini] "));
    }
    EXPECT_TRUE(tagged);
}

}  // namespace
