// What camera vision and the splash cost per frame, against their budgets: the capture thread's
// preview rate for a 1280 × 720 camera (scale, mirror, colour conversion, hand-over; paced to
// 30 a second), the model frame encode (≤ 1024 px, quality 72), the camera view's paint of a
// 640 × 360 preview with its heads-up display, and one splash frame within its 16 ms tick.
// Fake camera, offscreen.
// Usage: bench_camera_frame [frames, default 300]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dawnsheet/splash.h"
#include "glimmet/camera_view.h"
#include "glimmet/capture_thread.h"
#include "zuvo_test/fake_camera.h"
#include "zuvo_test/wait.h"

namespace {

struct Stats {
    double p50, p99;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
    return {at(0.5), at(0.99)};
}

void print(const char* name, const Stats& s, double budget_ms) {
    std::printf("%-28s p50 %7.3f ms  p99 %7.3f ms  (budget %.1f ms)\n", name, s.p50, s.p99, budget_ms);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;

    // Capture: a 1280 × 720 camera with no delay of its own; the thread keeps up when new previews
    // arrive at about 30 a second.
    zuvo::test::FakeCamera cam;
    zuvo::test::FakeCameraScript s;
    s.size = QSize(1280, 720);
    cam.script(0, s);
    zuvo::platform::set_cameras(&cam);
    glimmet::CameraVisionThread t(0.5, std::nullopt, true);
    t.start_capture();
    std::vector<double> encode, view_paint, splash_paint;
    int seq = 0;
    QElapsedTimer wall;
    wall.start();
    int previews = 0;
    while (previews < 60 && wall.elapsed() < 20000) {
        const auto [img, next] = t.take_preview(seq);
        if (!img.isNull()) {
            seq = next;
            ++previews;
        }
        QCoreApplication::processEvents();
    }
    const double rate = previews / (wall.elapsed() / 1000.0);
    for (int i = 0; i < n / 10; ++i) {
        QElapsedTimer e;
        e.start();
        const QString b64 = t.encode_latest();
        encode.push_back(e.nsecsElapsed() / 1e6);
        if (b64.isEmpty()) std::printf("encode failed\n");
    }
    std::printf("capture: %d previews at %.1f per second (camera paced to 30, fps %.1f)\n", previews, rate, t.fps());
    t.stop_capture();
    zuvo::platform::set_cameras(nullptr);

    glimmet::CameraView view;
    view.resize(640, 360);
    view.set_image(zuvo::test::FakeCamera::generated_frame(QSize(640, 360), 0).to_image());
    view.set_state("live");
    view.set_stats(30, {1280, 720});
    view._flash = 0.5;
    view._toast = "Photo save hui — Pictures/ZUVO Camera";
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < n; ++i) {
        QElapsedTimer e;
        e.start();
        view.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        view_paint.push_back(e.nsecsElapsed() / 1e6);
    }

    dawnsheet::splash::Dawnsheet splash(1280, QRect(0, 0, 1920, 1080));
    splash._shown = 55;
    splash._glow = {1, 1, 1, 0.6, 0};
    QImage starget(splash.size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < n; ++i) {
        QElapsedTimer e;
        e.start();
        splash.render(&starget, QPoint(), QRegion(), QWidget::DrawChildren);
        splash_paint.push_back(e.nsecsElapsed() / 1e6);
    }
    print("model frame encode (1024)", stats(encode), 33.3);
    print("camera view paint (640x360)", stats(view_paint), 33.0);
    print("splash frame paint (1280)", stats(splash_paint), 16.0);
    return 0;
}
