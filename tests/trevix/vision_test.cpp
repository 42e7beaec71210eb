// Image reading by the model (request body against a fake service), Tesseract OCR, the webcam photo.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QVector>
#include <QPainter>
#include <QRandomGenerator>
#include <condition_variable>
#include <thread>

#include "fixture.h"
#include "trevix/dispatch.h"
#include "trevix/vision.h"
#include "zuvo/clock.h"
#include "zuvo/camera.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/fake_model.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

namespace trevix::test {
namespace {

using zuvo::Json;

// Virtual seconds that pass twenty times as fast as real ones.
class FastClock : public zuvo::Clock {
public:
    double wall() const override { return 1700000000.0 + virt(); }
    double monotonic() const override { return 1000.0 + virt(); }
    void sleep(double s) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(s / 20));
        std::lock_guard<std::mutex> l(m_);
        slept_ += s;
    }
    double slept() const {
        std::lock_guard<std::mutex> l(m_);
        return slept_;
    }

private:
    double virt() const { return slept(); }
    mutable std::mutex m_;
    double slept_ = 0;
};

class TrevixVision : public FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        set_api_key("zk-vision-KEY7");
    }
    QString image(const char* name, QSize size, bool noise = false, const char* text = nullptr) {
        QImage img(size, QImage::Format_RGB888);
        img.fill(Qt::white);
        if (noise)
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) img.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
        if (text) {
            QPainter p(&img);
            p.setPen(Qt::black);
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(48);
            p.setFont(f);
            p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QLatin1String(text));
        }
        const QString path = QDir(root()).filePath(QLatin1String(name));
        EXPECT_TRUE(img.save(path));
        return path;
    }
    static void pad(const QString& path, qint64 size) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        const qint64 missing = size - f.size();
        ASSERT_GE(missing, 0);
        f.write(QByteArray(int(missing), '\0'));
    }
};

TEST_F(TrevixVision, TheRequestBodyCarriesThePromptAndTheImage) {
    zuvo::test::FakeModelRest model("  a red square  ");
    const QString small = image("shot.png", {40, 30});
    QFile f(small);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(_analyze_image_with_gemini(small, "What is it?"), "a red square");
    const auto bodies = model.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    const Json& b = bodies[0];
    EXPECT_EQ(b["contents"][0]["parts"][0], Json({{"text", "What is it?"}}));
    EXPECT_EQ(b["contents"][0]["parts"][1]["inline_data"]["mime_type"], "image/png");
    EXPECT_EQ(b["contents"][0]["parts"][1]["inline_data"]["data"], bytes.toBase64().toStdString());
    EXPECT_FALSE(b["contents"][0].contains("role"));
    EXPECT_EQ(zuvo::json_dumps(b["generationConfig"]),
              R"({"temperature": 0.4, "topK": 32, "topP": 1, "maxOutputTokens": 2048})");
    EXPECT_TRUE(model.srv.requests()[0].target.find("key=zk-vision-KEY7") != std::string::npos);
}

TEST_F(TrevixVision, LargeFilesAreShrunkToJpeg) {
    zuvo::test::FakeModelRest model("ok");
    const QString exact = image("exact.png", {40, 30});
    pad(exact, 307200);
    _analyze_image_with_gemini(exact, "p");
    const QString over = image("over.PNG", {40, 30});
    pad(over, 307201);
    _analyze_image_with_gemini(over, "p");
    const QString wide = image("wide.bmp", {4000, 1000}, true);
    _analyze_image_with_gemini(wide, "p");
    const auto bodies = model.bodies();
    ASSERT_EQ(bodies.size(), 3u);
    auto part = [&](int i) { return bodies[size_t(i)]["contents"][0]["parts"][1]["inline_data"]; };
    EXPECT_EQ(part(0)["mime_type"], "image/png");
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(part(0)["data"])).size(), 307200);
    EXPECT_EQ(part(1)["mime_type"], "image/jpeg");
    const QImage shrunk = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(part(2)["data"])));
    EXPECT_EQ(shrunk.size(), QSize(1600, 400));
    EXPECT_EQ(part(2)["mime_type"], "image/jpeg");
    // Capitals.
    const QString caps = image("CAPS.JPG", {10, 10});
    _analyze_image_with_gemini(caps, "p");
    const auto more = model.bodies();
    EXPECT_EQ(more[3]["contents"][0]["parts"][1]["inline_data"]["mime_type"], "image/jpeg");
}

// Qt reads GIF but cannot write it: a plain GIF89a of up to 256 colours, LZW codes kept at 9
// bits by a clear code every 250 pixels.
QByteArray gif_of(const QImage& img) {
    QVector<QRgb> palette;
    QVector<int> index;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y) | 0xff000000u;
            int i = palette.indexOf(c);
            if (i < 0) {
                i = palette.size();
                palette << c;
            }
            index << i;
        }
    palette.resize(256);
    QByteArray out("GIF89a");
    auto u16 = [&](int v) { out += char(v & 0xff); out += char(v >> 8); };
    u16(img.width());
    u16(img.height());
    out += char(0xF7);  // global table of 256 colours
    out += char(0);
    out += char(0);
    for (QRgb c : palette) {
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    out += ',';
    u16(0);
    u16(0);
    u16(img.width());
    u16(img.height());
    out += char(0);
    out += char(8);  // minimum code size
    QByteArray data;
    quint32 bits = 0;
    int nbits = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << nbits;
        nbits += 9;
        while (nbits >= 8) {
            data += char(bits & 0xff);
            bits >>= 8;
            nbits -= 8;
        }
    };
    for (int i = 0; i < index.size(); ++i) {
        if (i % 250 == 0) put(256);
        put(index[i]);
    }
    put(257);
    if (nbits > 0) data += char(bits & 0xff);
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

TEST_F(TrevixVision, EveryImageGoesOutInATypeTheServiceTakes) {
    // A picture with distinct pixels, written in the format its name asks for (or a PNG under an
    // unknown name); the service refuses any type but its five, so the answer shows it was taken.
    QImage src(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) src.setPixel(x, y, qRgb(x * 36, y * 50, 200 - x * y * 5));
    struct Case { const char* name; const char* format; const char* mime; };
    const Case cases[] = {
        {"a.png", "PNG", "image/png"},   {"b.jpg", "JPEG", "image/jpeg"}, {"c.jpeg", "JPEG", "image/jpeg"},
        {"d.JPG", "JPEG", "image/jpeg"}, {"e.webp", "WEBP", "image/webp"}, {"f.bmp", "BMP", "image/png"},
        {"g.gif", "GIF", "image/png"},   {"h.tif", "TIFF", "image/png"},  {"i.tiff", "TIFF", "image/png"},
        {"j.BMP", "BMP", "image/png"},   {"scan.img", "PNG", "image/png"}, {"noext", "BMP", "image/png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuvo::test::FakeModelRest model("seen");
        const QString path = QDir(root()).filePath(QLatin1String(c.name));
        if (QByteArray(c.format) == "GIF") {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(gif_of(src));
        } else {
            QImageWriter w(path, c.format);
            if (!w.write(src)) {
                ADD_FAILURE() << "cannot write " << c.format << ": " << w.errorString().toStdString();
                continue;
            }
        }
        EXPECT_EQ(_analyze_image_with_gemini(path, "p"), "seen");
        const auto bodies = model.bodies();
        ASSERT_EQ(bodies.size(), 1u);
        const Json& part = bodies[0]["contents"][0]["parts"][1]["inline_data"];
        EXPECT_EQ(part["mime_type"], c.mime);
        const QImage sent = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(part["data"])));
        ASSERT_FALSE(sent.isNull());
        if (QByteArray(c.format) == "JPEG" || QByteArray(c.format) == "WEBP") {
            EXPECT_EQ(sent.size(), src.size());  // lossy formats go out untouched
            continue;
        }
        // A GIF keeps a palette; these few colours fit it exactly.
        EXPECT_EQ(sent.convertToFormat(QImage::Format_RGB32), src) << c.name;
    }
}

TEST_F(TrevixVision, AFileThatCannotBeDecodedIsReadByOcrAndNeverSent) {
    zuvo::test::FakeModelRest model("never");
    const QString path = QDir(root()).filePath("broken.gif");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("GIF89a not really a picture");
    f.close();
    const QString answer = _analyze_image_with_gemini(path, "p");
    EXPECT_TRUE(answer.startsWith("Vision system error: ")) << answer.toStdString();
    EXPECT_TRUE(model.srv.requests().empty());
    // The reader takes the OCR road for it.
    EXPECT_TRUE(extract_text_from_image(path).startsWith("OCR failed")) << extract_text_from_image(path).toStdString();
}

TEST_F(TrevixVision, AnswersWithoutTextAndFailures) {
    const QString img = image("a.jpg", {10, 10});
    {
        zuvo::test::FakeHttpServer srv;
        qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(srv.base_url()));
        srv.queue("/v1beta/models/", {200, R"({"error": {"message": "quota gone"}})"});
        srv.queue("/v1beta/models/", {200, R"({"candidates": [{"content": {"parts": [{"text": " "}, {"text": "\n"}]}}]})"});
        srv.queue("/v1beta/models/", {200, R"({"candidates": [{"content": {"parts": [{"text": "one"}, {"text": "two"}]}}]})"});
        EXPECT_EQ(_analyze_image_with_gemini(img, "p"), "Vision API Error: quota gone");
        EXPECT_EQ(_analyze_image_with_gemini(img, "p"), "Vision API Error: Unknown API error");
        EXPECT_EQ(_analyze_image_with_gemini(img, "p"), "one two");
        qunsetenv("ZUVO_ENDPOINT_GEMINI_REST");
    }
    EXPECT_TRUE(_analyze_image_with_gemini(QDir(root()).filePath("none.png"), "p").startsWith("Vision system error: "));
    set_api_key(QString());
    zuvo::test::LogCapture log;
    EXPECT_EQ(_analyze_image_with_gemini(img, "p"), "API key not set. AI model cannot analyze image without key.");
    EXPECT_TRUE(log.contains("[Vision] Error: API Key not set"));
}

TEST_F(TrevixVision, TesseractReadsARenderedLine) {
    set_api_key(QString());
    const QString img = image("line.png", {900, 120}, false, "HELLO WORLD 42");
    const QString text = extract_text_from_image(img);
    EXPECT_TRUE(text.contains("HELLO")) << text.toStdString();
    EXPECT_TRUE(text.contains("42")) << text.toStdString();
    EXPECT_EQ(run_feature("read_file", Json{{"file_path", zuvo::u8(img)}}).left(34), "📄 Text extracted from image:\n\n" + text.left(3));
    const QString blank = image("blank.png", {200, 100});
    EXPECT_TRUE(extract_text_from_image(blank).startsWith("OCR failed. Install: "));
    EXPECT_EQ(extract_text_from_image("/no/such.png"), "Image not found: /no/such.png");
}

TEST_F(TrevixVision, OcrReadsWhenTheAnswerSaysErrorInItsFirstTwentyCharacters) {
    const QString img = image("err.png", {900, 120}, false, "HELLO WORLD 42");
    const QString smile = QString::fromUtf8("😀");
    struct Case { QString answer; bool kept; };
    const Case cases[] = {
        {"Error 404: page not found", false},       // a correct reading that starts with the word
        {"Build ERRORS: 3", false},
        {"Page text: HELLO WORLD, error count 0", true},  // the word only after 20 characters
        {smile.repeated(15) + "Error", false},     // 20 characters, emoji counting as one each
        {smile.repeated(16) + "error", true},
    };
    for (const Case& c : cases) {
        zuvo::test::FakeModelRest model(zuvo::u8(c.answer));
        const QString got = extract_text_from_image(img);
        if (c.kept) EXPECT_EQ(got, c.answer);
        else EXPECT_TRUE(got.contains("HELLO")) << "read by OCR instead of " << c.answer.toStdString() << ": " << got.toStdString();
    }
    zuvo::test::FakeHttpServer srv;
    qputenv("ZUVO_ENDPOINT_GEMINI_REST", QByteArray::fromStdString(srv.base_url()));
    srv.queue("/v1beta/models/", {400, R"({"error": {"message": "bad"}})"});
    EXPECT_TRUE(extract_text_from_image(img).contains("HELLO"));
    qunsetenv("ZUVO_ENDPOINT_GEMINI_REST");
}

// A camera system whose opens wait until the test lets them go.
class HeldCameras : public zuvo::platform::CameraSystem {
public:
    HeldCameras() { inner.script(0, zuvo::test::FakeCameraScript{}); }
    bool available() override { return true; }
    QString backend_name() const override { return "held"; }
    std::unique_ptr<zuvo::platform::CameraDevice> open(int index, zuvo::platform::CaptureBackend b) override {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return released; });
        return inner.open(index, b);
    }
    std::unique_ptr<zuvo::platform::CameraDevice> open_file(const QString& p) override { return inner.open_file(p); }
    void release() {
        std::lock_guard<std::mutex> l(m);
        released = true;
        cv.notify_all();
    }
    zuvo::test::FakeCamera inner;
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
};

class TrevixWebcam : public FeatureTest {
protected:
    void SetUp() override {
        FeatureTest::SetUp();
        zuvo::set_clock(&clock);
        flags().OPENCV_OK = true;
        cam.script(0, zuvo::test::FakeCameraScript{});
        zuvo::platform::set_cameras(&cam);
    }
    void TearDown() override {
        zuvo::platform::set_cameras(nullptr);
        zuvo::set_clock(nullptr);
        FeatureTest::TearDown();
    }
    FastClock clock;
    zuvo::test::FakeCamera cam;
};

TEST_F(TrevixWebcam, PhotoSavedAndDescribed) {
    const QString r = run_feature("take_webcam_photo", Json::object());
    const QRegularExpression re(R"(^📸 Photo captured: (cam_\d{8}_\d{6}\.jpg)\n\n🔍 Analysis:\nAPI key not set\. AI model cannot analyze image without key\.\n\n📁 Saved: (.+)$)");
    const auto m = re.match(r);
    ASSERT_TRUE(m.hasMatch()) << r.toStdString();
    EXPECT_EQ(QFileInfo(m.captured(2)).fileName(), m.captured(1));
    EXPECT_EQ(QFileInfo(m.captured(2)).absolutePath(), CAM_DIR());
    EXPECT_EQ(QImage(m.captured(2)).size(), QSize(640, 480));
    EXPECT_EQ(cam.reads(0), 14) << "a probe frame, 12 warm-up frames and the photo";
    EXPECT_EQ(cam.open_devices(), 0);
}

TEST_F(TrevixWebcam, ErrorsAreReported) {
    zuvo::test::FakeCameraScript none;
    none.opens = {false};
    for (int i = 0; i < 3; ++i) cam.script(i, none);
    EXPECT_EQ(run_feature("take_webcam_photo", Json::object()), "❌ Webcam error: No webcam found / access denied");
    flags().OPENCV_OK = false;
    EXPECT_TRUE(run_feature("take_webcam_photo", Json::object()).startsWith("❌ Webcam error: OpenCV not installed ("));
    flags().OPENCV_OK = true;
    zuvo::test::FakeCameraScript late;
    late.stall_after = 13;  // the probe and the warm-up, then nothing
    cam.script(0, late);
    EXPECT_EQ(run_feature("take_webcam_photo", Json::object()), "❌ Webcam error: Frame capture failed");
}

TEST_F(TrevixWebcam, NoReportWithin15SecondsIsAFailedCapture) {
    HeldCameras held;
    zuvo::platform::set_cameras(&held);
    const double before = clock.slept();
    EXPECT_EQ(run_feature("take_webcam_photo", Json::object()), "❌ Photo capture failed");
    EXPECT_GE(clock.slept() - before, 15.0 - 1e-6);
    held.release();
    zuvo::test::wait_until([&] { return held.inner.releases() > 0; }, 5000);
    // The late report lands in its own request's slot; the next request is not disturbed.
    zuvo::platform::set_cameras(&cam);
    EXPECT_TRUE(run_feature("take_webcam_photo", Json::object()).startsWith("📸 Photo captured: "));
}

TEST_F(TrevixWebcam, TwoRequestsAtOnceEachGetTheirOwnResult) {
    HeldCameras held;
    zuvo::platform::set_cameras(&held);
    QObject ctx;
    QStringList got;
    for (int i = 0; i < 2; ++i)
        dispatch_advanced_feature("take_webcam_photo", Json::object(), &ctx, [&](const QString& r) { got << r; });
    zuvo::test::wait_until([] { return false; }, 100);
    held.release();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return got.size() == 2; }, 10000));
    for (const QString& r : got) EXPECT_TRUE(r.startsWith("📸 Photo captured: ")) << r.toStdString();
}

}  // namespace
}  // namespace trevix::test
