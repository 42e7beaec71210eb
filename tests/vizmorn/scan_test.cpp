// Camera scan thread on the fake camera; the window and runners offscreen; the program.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "fixture.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/wait.h"

using namespace vizmorn;
using zuvo::platform::CaptureBackend;
using zuvo::test::FakeCamera;
using zuvo::test::FakeCameraScript;

namespace {

zuvo::platform::CameraFrame frame_of(const cv::Mat& img) {
    cv::Mat sized;
    cv::resize(img, sized, cv::Size(640, 480));
    zuvo::platform::CameraFrame f;
    f.width = sized.cols;
    f.height = sized.rows;
    f.bgr = QByteArray(reinterpret_cast<const char*>(sized.data), int(sized.total() * 3));
    return f;
}

struct Recorder {
    QStringList events;
    std::vector<double> confidences;
    void watch(CameraThread& t) {
        QObject::connect(&t, &CameraThread::sig_frame, [this](cv::Mat) { events << "frame"; });
        QObject::connect(&t, &CameraThread::sig_roi_info, [this](cv::Mat, std::vector<FaceRect> f, double c) {
            events << QStringLiteral("roi%1").arg(f.size());
            confidences.push_back(c);
        });
        QObject::connect(&t, &CameraThread::sig_done, [this] { events << "done"; });
        QObject::connect(&t, &CameraThread::sig_no_cam, [this] { events << "no_cam"; });
        QObject::connect(&t, &CameraThread::sig_quality, [this](bool ok, QString, int) { events << (ok ? "q+" : "q-"); });
    }
};

}  // namespace

class Scan : public vt::FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        zuvo::platform::set_cameras(&cam);
        saved_timeout = CAMERA_TIMEOUT;
        saved_stable = STABLE_FACE_TIME;
        CAMERA_TIMEOUT = 2;
        STABLE_FACE_TIME = 0.3;
    }
    void TearDown() override {
        CAMERA_TIMEOUT = saved_timeout;
        STABLE_FACE_TIME = saved_stable;
        zuvo::platform::set_cameras(nullptr);
        FaceTest::TearDown();
    }
    void face_camera(int index = 0) {
        FakeCameraScript s;
        s.frames = {frame_of(vt::astronaut())};
        cam.script(index, s);
    }
    bool finish(CameraThread& t) {
        return zuvo::test::wait_until([&] { return t.isFinished(); }, 10000) &&
               (QCoreApplication::processEvents(), true);
    }
    FakeCamera cam;
    double saved_timeout = 45, saved_stable = 3;
};

TEST_F(Scan, OpenOrderDirectShowFirstThenAny) {
    FakeCameraScript none;
    none.opens = {false};
    for (int i = 0; i < 4; ++i) cam.script(i, none);
    FakeCameraScript at2 = none;
    at2.opens = {true};
    at2.only_backend = CaptureBackend::Any;
    at2.frames = {frame_of(vt::astronaut())};
    cam.script(2, at2);
    zuvo::test::LogCapture log;
    CameraThread t(QStringLiteral("verify"));
    t.stop();  // the loop ends at once after the open
    t.start();
    ASSERT_TRUE(finish(t));
    std::vector<std::pair<int, CaptureBackend>> order;
    for (const auto& a : cam.attempts()) order.emplace_back(a.index, a.backend);
    const std::vector<std::pair<int, CaptureBackend>> want = {
        {0, CaptureBackend::DirectShow}, {1, CaptureBackend::DirectShow}, {2, CaptureBackend::DirectShow},
        {3, CaptureBackend::DirectShow}, {0, CaptureBackend::Any},        {1, CaptureBackend::Any},
        {2, CaptureBackend::Any}};
    EXPECT_EQ(order, want);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[Cam] idx=2 OK")));
    EXPECT_EQ(cam.open_devices(), 0);
}

TEST_F(Scan, NoCameraOneSignal) {
    FakeCameraScript none;
    none.opens = {false};
    for (int i = 0; i < 4; ++i) cam.script(i, none);
    CameraThread t;
    Recorder r;
    r.watch(t);
    t.start();
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(r.events, QStringList{"no_cam"});
    EXPECT_EQ(cam.attempts().size(), 8u);
}

TEST_F(Scan, VerifyMatchEndsOnItsFrame) {
    face_camera();
    CameraThread t(QStringLiteral("verify"));
    t.set_saved(vt::astronaut()(cv::Rect(150, 40, 200, 200)).clone());
    Recorder r;
    r.watch(t);
    t.start();
    ASSERT_TRUE(finish(t));
    ASSERT_GE(r.events.size(), 3);
    EXPECT_EQ(r.events.last(), "done");
    EXPECT_FALSE(r.events.contains("q+") || r.events.contains("q-"));
    EXPECT_FALSE(t.face_stable());
    if (t.verified) {
        EXPECT_GT(r.confidences.back(), FACE_MATCH_THRESHOLD);
        for (size_t i = 0; i + 1 < r.confidences.size(); ++i) EXPECT_LE(r.confidences[i], FACE_MATCH_THRESHOLD);
    }
    // Every frame: one sig_frame, then one sig_roi_info.
    for (int i = 0; i + 1 < r.events.size(); i += 2) {
        EXPECT_EQ(r.events[i], "frame");
        EXPECT_TRUE(r.events[i + 1].startsWith("roi"));
    }
}

TEST_F(Scan, EnrolHoldsThenCaptures) {
    face_camera();
    CameraThread t(QStringLiteral("enroll"));
    Recorder r;
    r.watch(t);
    t.start();
    ASSERT_TRUE(finish(t));
    ASSERT_FALSE(t.captured_roi.empty());
    EXPECT_TRUE(_check_face_quality(t.captured_roi).ok);
    EXPECT_TRUE(r.events.contains("q+"));
    EXPECT_EQ(r.events.last(), "done");
}

TEST_F(Scan, TimeOutCountsFromTheOpen) {
    FakeCameraScript blank;
    blank.size = QSize(640, 480);  // generated frames: no face
    cam.script(0, blank);
    CAMERA_TIMEOUT = 0.5;
    CameraThread t(QStringLiteral("enroll"));
    Recorder r;
    r.watch(t);
    QElapsedTimer clock;
    clock.start();
    t.start();
    ASSERT_TRUE(finish(t));
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_TRUE(t.captured_roi.empty());
    EXPECT_EQ(r.events.last(), "done");
    EXPECT_TRUE(r.events.contains("roi0"));
}

TEST_F(Scan, WindowRows) {
    VizmornWindow enrol(QStringLiteral("enroll"));
    EXPECT_EQ(enrol._title_lbl->text(), QStringLiteral("\u25C8  FACE  REGISTRATION  \u2014  KESMAR  v8"));
    VizmornWindow w(QStringLiteral("other"));
    EXPECT_EQ(w._title_lbl->text(), QStringLiteral("\u25C8  BIOMETRIC  VERIFICATION  \u2014  KESMAR  v8"));
    w._on_roi(cv::Mat(), {{1, 1, 100, 100}}, 0.85);
    EXPECT_EQ(w._overlay->status(), QStringLiteral("MATCH FOUND"));
    EXPECT_EQ(w._overlay->conf(), 99);
    w._on_roi(cv::Mat(), {{1, 1, 100, 100}}, 0.5);
    EXPECT_EQ(w._overlay->status(), QStringLiteral("ANALYZING"));
    EXPECT_EQ(w._status_lbl->text(), QStringLiteral("CROSS-REFERENCING... 65%"));
    w._on_roi(cv::Mat(), {}, 0.9);
    EXPECT_EQ(w._overlay->status(), QStringLiteral("NO FACE \u2014 MOVE CLOSER"));
    enrol._on_quality(false, QStringLiteral("TOO DARK (20)"), 20);
    EXPECT_EQ(enrol._quality_lbl->text(), QStringLiteral("\u26A0 TOO DARK (20)"));
    const ScanOverlay::Geometry g = ScanOverlay::frame_geometry(684, 430);
    EXPECT_EQ(std::vector<int>({g.fx, g.fy, g.fw, g.fh}), std::vector<int>({197, 55, 290, 320}));
    const ScanOverlay::Geometry s = ScanOverlay::frame_geometry(300, 400);
    EXPECT_EQ(std::vector<int>({s.fw, s.fh}), std::vector<int>({240, 290}));
    w._overlay->set_status(QStringLiteral("X"), 150, QStringLiteral("success"));
    EXPECT_EQ(w._overlay->conf(), 100);
    w._overlay->set_status(QStringLiteral("X"), -5);
    EXPECT_EQ(w._overlay->conf(), 0);
}

TEST_F(Scan, RunnersWithoutCameraDeny) {
    FakeCameraScript none;
    none.opens = {false};
    for (int i = 0; i < 4; ++i) cam.script(i, none);
    QElapsedTimer clock;
    clock.start();
    auto [ok, face] = _run_enroll_window();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(face.empty());
    EXPECT_GE(clock.elapsed(), 1800 + 350 - 50);
    EXPECT_FALSE(_run_verify_window(vt::astronaut()));
    EXPECT_TRUE(speech.beeps().empty() || speech.beeps().front() == std::make_pair(880, 120));
}

TEST_F(Scan, VerifyRunnerMatchesAndAbortDenies) {
    face_camera();
    const cv::Mat saved = vt::astronaut()(cv::Rect(150, 40, 200, 200)).clone();
    // Abort as soon as the scan runs.
    QTimer::singleShot(600, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = dynamic_cast<VizmornWindow*>(w); v && v->isVisible()) v->_abort();
    });
    EXPECT_FALSE(_run_verify_window(saved));
    // Enrolment runs through to its capture and hands the face over.
    auto [ok, face] = _run_enroll_window();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(_check_face_quality(face).ok);
}

TEST(Program, CameraLessMachineDenies) {
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VIZMORN_BIN), QStringList());
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\n\n\u274C ACCESS DENIED\n"))) << out.toStdString();
}
