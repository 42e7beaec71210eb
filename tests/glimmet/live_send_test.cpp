// Describe-now and the frame injector on a real websocket to the fake live server: golden
// bytes, the 50 ms gap, nothing without a session, errors on the console only.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "fixture.h"
#include "glimmet/injector.h"
#include "glimmet/live_send.h"
#include "glimmet/manager.h"
#include "session_fixture.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/log_capture.h"

using glimmet::vision::CameraVisionManager;
using glimmet::vision::VisionFrameInjector;
using zuvo::test::wait_until;

namespace {

const QByteArray DESCRIBE_TURN =
    R"({"clientContent": {"turns": [{"role": "user", "parts": [{"text": "Yeh camera se liya hua REAL frame hai. Sirf wahi describe karo jo is image mein sach mein dikh raha hai \u2014 objects, text, log, environment. Andaza ya kalpana bilkul mat karo; jo clear na dikhe wo bolo 'clear nahi dikh raha'."}]}], "turnComplete": true}})";
const QByteArray ON_TURN =
    R"({"clientContent": {"turns": [{"role": "user", "parts": [{"text": "User ne camera vision ON kar di hai. Ab tum camera se real-time frames dekh sakti ho. Khushi se respond karo: 'Main ab tumhari camera se dekh sakti hoon!' Har frame mein jo bhi dikh raha ho usse describe karo \u2014 objects, text, logo, chehra, environment, colors sab batao."}]}], "turnComplete": true}})";
const QByteArray OFF_TURN =
    R"({"clientContent": {"turns": [{"role": "user", "parts": [{"text": "Camera band ho gayi. Normal conversation mode mein aao."}]}], "turnComplete": true}})";

QByteArray video(const QString& b64) {
    return R"({"realtimeInput": {"video": {"mimeType": "image/jpeg", "data": ")" + b64.toLatin1() + R"("}}})";
}

int tagged(const zuvo::test::LogCapture& logs, const QString& tag) {
    int n = 0;
    for (const QString& l : logs.lines()) n += l.startsWith(tag);
    return n;
}

}  // namespace

TEST(Injector, GoldenBytesOfTheFrameAndBothNotices) {
    camtest::Session s;
    ASSERT_TRUE(s.connected);
    VisionFrameInjector inj([&] { return static_cast<QObject*>(s.ws); }, [&] { return s.loop; });
    inj.push_frame("abc");
    inj.send_camera_start_notify();
    inj.send_camera_stop_notify();
    ASSERT_TRUE(wait_until([&] { return s.binary().size() == 3; }));
    const auto got = s.binary();
    EXPECT_EQ(got[0].payload, video("abc"));
    EXPECT_EQ(got[1].payload, ON_TURN);
    EXPECT_EQ(got[2].payload, OFF_TURN);
}

TEST(Injector, NoSessionSendsNothingAndSaysNothing) {
    camtest::Session s;
    ASSERT_TRUE(s.connected);
    zuvo::test::LogCapture logs;
    int loop_calls = 0;
    VisionFrameInjector no_ws([] { return static_cast<QObject*>(nullptr); }, [&] {
        ++loop_calls;
        return s.loop;
    });
    no_ws.push_frame("abc");
    EXPECT_EQ(loop_calls, 1) << "both getters are asked every time";
    VisionFrameInjector no_loop([&] { return static_cast<QObject*>(s.ws); }, [] { return static_cast<QObject*>(nullptr); });
    no_loop.send_camera_start_notify();
    wait_until([] { return false; }, 200);
    EXPECT_TRUE(s.binary().empty());
    EXPECT_TRUE(logs.lines().isEmpty()) << logs.lines().join("\n").toStdString();
}

TEST(Injector, AClosedConnectionOrAFailingGetterIsOneConsoleLine) {
    camtest::Session s;
    ASSERT_TRUE(s.connected);
    s.close_socket();
    zuvo::test::LogCapture logs;
    VisionFrameInjector inj([&] { return static_cast<QObject*>(s.ws); }, [&] { return s.loop; });
    inj.push_frame("abc");
    ASSERT_TRUE(wait_until([&] { return tagged(logs, "[VisionInjector] Error: ") == 1; }));
    VisionFrameInjector broken([]() -> QObject* { throw std::runtime_error("getter broke"); }, [&] { return s.loop; });
    broken.send_camera_stop_notify();
    wait_until([] { return false; }, 100);
    EXPECT_EQ(logs.lines(), QStringList({"[VisionInjector] Error: connection is closed",
                                         "[VisionInjector] Error: getter broke"}));
}

class Describe : public ::testing::Test {
protected:
    void SetUp() override {
        zuvo::test::FakeCameraScript sc;
        sc.size = QSize(320, 240);
        cam.script(0, sc);
        zuvo::platform::set_cameras(&cam);
        QObject::connect(&mgr, &CameraVisionManager::sig_status, [this](const QString& t) { status << t; });
        QObject::connect(&mgr, &CameraVisionManager::sig_describe_now, [this](const QString& b) { described << b; });
        QObject::connect(&mgr, &CameraVisionManager::sig_frame_sent, [this] { ++sent; });
    }
    void TearDown() override {
        mgr.shutdown();
        zuvo::platform::set_cameras(nullptr);
    }
    void start_with_frame() {
        mgr.set_auto_vision(false);
        mgr.start();
        ASSERT_TRUE(wait_until([&] { return !mgr.grab_b64().isEmpty(); }));
        status.clear();
    }
    zuvo::test::FakeCamera cam;
    CameraVisionManager mgr;
    QStringList status, described;
    int sent = 0;
};

TEST_F(Describe, WithoutAFrameOnlyTheStatusLine) {
    camtest::Session s;
    EXPECT_FALSE(mgr.describe_now([&] { return static_cast<QObject*>(s.ws); }, [&] { return s.loop; }));
    EXPECT_EQ(status, QStringList({"📷  Abhi frame nahi mila — camera start karke 1-2 sec ruko"}));
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(mgr._sent_count(), 0);
    wait_until([] { return false; }, 100);
    EXPECT_TRUE(s.binary().empty());
}

TEST_F(Describe, SendsTheFrameThenTheTurnFiftyMillisecondsLater) {
    camtest::Session s;
    ASSERT_TRUE(s.connected);
    start_with_frame();
    EXPECT_TRUE(mgr.describe_now([&] { return static_cast<QObject*>(s.ws); }, [&] { return s.loop; }));
    ASSERT_EQ(described.size(), 1);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(mgr._sent_count(), 1);
    EXPECT_TRUE(status.isEmpty());
    ASSERT_TRUE(wait_until([&] { return s.binary().size() == 2; }));
    const auto got = s.binary();
    EXPECT_EQ(got[0].payload, video(described[0]));
    EXPECT_EQ(got[1].payload, DESCRIBE_TURN);
    EXPECT_GE(got[1].at - got[0].at, 0.045);
    EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(described[0].toLatin1()), "JPG").isNull());
}

TEST_F(Describe, WithoutASessionTheFrameStillCountsAndNothingIsSent) {
    camtest::Session s;
    ASSERT_TRUE(s.connected);
    start_with_frame();
    zuvo::test::LogCapture logs;
    EXPECT_TRUE(mgr.describe_now([] { return static_cast<QObject*>(nullptr); }, [&] { return s.loop; }));
    EXPECT_EQ(described.size(), 1);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(mgr._sent_count(), 1);
    wait_until([] { return false; }, 150);
    EXPECT_TRUE(s.binary().empty());
    EXPECT_EQ(tagged(logs, "[CameraVision] send error"), 0);
}

TEST_F(Describe, ASocketClosedMeanwhileIsASendErrorLine) {
    camtest::Session s;
    ASSERT_TRUE(s.connected);
    start_with_frame();
    s.close_socket();
    zuvo::test::LogCapture logs;
    mgr.describe_now([&] { return static_cast<QObject*>(s.ws); }, [&] { return s.loop; });
    ASSERT_TRUE(wait_until([&] { return tagged(logs, "[CameraVision] send error: ") == 1; }));
    wait_until([] { return false; }, 150);
    EXPECT_EQ(tagged(logs, "[CameraVision] send error: "), 1) << "the second message is not tried";
}

// The session's loop is busy (the live session's own audio and messages): a burst of work queued
// right behind the send, then 10 ms slices for a while. The instruction must still reach the
// server at least 50 ms after the whole frame did, small frame or one too big for one write.
TEST(LiveSend, TheGapIsCountedFromTheFrameOnTheWireOnABusyLoop) {
    for (const int frame_bytes : {64 * 1024, 512 * 1024}) {
        SCOPED_TRACE(frame_bytes);
        camtest::Session s;
        ASSERT_TRUE(s.connected);
        const QByteArray frame = glimmet::encode_message(glimmet::video_message(QString(frame_bytes, QLatin1Char('A'))));
        ASSERT_TRUE(glimmet::post_binary(s.ws, s.loop, {frame, DESCRIBE_TURN}, 50, "[CameraVision]", "send error: "));
        auto spin = [](int ms) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < end) {
            }
        };
        for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(s.loop, [spin] { spin(15); }, Qt::QueuedConnection);
        auto slices = std::make_shared<std::function<void(int)>>();
        QObject* loop = s.loop;
        *slices = [spin, loop, w = std::weak_ptr<std::function<void(int)>>(slices)](int left) {
            spin(10);
            if (left > 0)
                if (auto next = w.lock()) QMetaObject::invokeMethod(loop, [next, left] { (*next)(left - 1); }, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(s.loop, [slices] { (*slices)(30); }, Qt::QueuedConnection);
        ASSERT_TRUE(wait_until([&] { return s.binary().size() == 2; }, 10000));
        const auto got = s.binary();
        EXPECT_EQ(got[0].payload.size(), frame.size());
        EXPECT_EQ(got[1].payload, DESCRIBE_TURN);
        EXPECT_GE(got[1].at - got[0].at, 0.050) << "gap " << (got[1].at - got[0].at) * 1000 << " ms";
        wait_until([] { return false; }, 400);  // the slices end before the session goes
    }
}
