// p50/p99 of one verification frame (mirror, grey, detection, best region, _cmp) on one core,
// beside its floor: OpenCV's detection alone on the same grey frames with the same cascade and
// parameters. The two alternate frame by frame, so a busy machine slows both alike.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "vizmorn/face.h"
#include "zuvo/log.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, atoi(argv[1])) : 200;
    cv::setNumThreads(1);
    QTemporaryDir root;
    vizmorn::_set_module_dir(root.path());
    zuvo::set_log_sink([](const QString&) {});
    const cv::Mat portrait = cv::imread(VIZMORN_DATA_DIR "/astronaut.png", cv::IMREAD_COLOR);
    if (portrait.empty() || !vizmorn::module().FACE_DETECTION_OK) {
        std::fprintf(stderr, "no portrait or no cascade\n");
        return 1;
    }
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(40, 40, 40));
    cv::Mat scaled;
    cv::resize(portrait, scaled, cv::Size(480, 480));
    scaled.copyTo(frame(cv::Rect(80, 0, 480, 480)));
    const cv::Mat saved = portrait(cv::Rect(150, 40, 200, 200)).clone();
    std::FILE* out = fdopen(dup(fileno(stdout)), "w");
    if (!std::freopen("/dev/null", "w", stdout)) return 1;  // the per-frame console lines
    cv::CascadeClassifier floor_cascade(vizmorn::module().CASCADE_PATH.toStdString());
    if (floor_cascade.empty()) {
        std::fprintf(stderr, "cascade %s does not load\n", qPrintable(vizmorn::module().CASCADE_PATH));
        return 1;
    }
    cv::Mat floor_gray;
    {
        cv::Mat mirrored;
        cv::flip(frame, mirrored, 1);
        cv::cvtColor(mirrored, floor_gray, cv::COLOR_BGR2GRAY);
    }
    using clk = std::chrono::steady_clock;
    auto since = [](clk::time_point t0) { return std::chrono::duration<double, std::milli>(clk::now() - t0).count(); };
    std::vector<double> ms, floor_ms;
    int matched = 0, floor_found = 0;
    for (int i = 0; i < frames; ++i) {
        {
            const auto t0 = clk::now();
            std::vector<cv::Rect> found;
            floor_cascade.detectMultiScale(floor_gray, found, 1.15, 5, cv::CASCADE_SCALE_IMAGE, cv::Size(70, 70));
            floor_ms.push_back(since(t0));
            floor_found += found.empty() ? 0 : 1;
        }
        const auto t0 = clk::now();
        cv::Mat mirrored, gray;
        cv::flip(frame, mirrored, 1);
        cv::cvtColor(mirrored, gray, cv::COLOR_BGR2GRAY);
        const auto faces = vizmorn::detect_faces(gray);
        const cv::Mat roi = vizmorn::_get_best_face_roi(mirrored, faces);
        if (!roi.empty() && vizmorn::_cmp(saved, roi) > vizmorn::FACE_MATCH_THRESHOLD) ++matched;
        ms.push_back(since(t0));
    }
    auto pct = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
    };
    const double p50 = pct(ms, 0.5), p99 = pct(ms, 0.99), f50 = pct(floor_ms, 0.5), f99 = pct(floor_ms, 0.99);
    std::fprintf(out,
                 "face_frame frames=%d matches=%d p50_ms=%.2f p99_ms=%.2f floor_found=%d floor_p50_ms=%.2f "
                 "floor_p99_ms=%.2f ratio_p50=%.2f ratio_p99=%.2f target_ratio=1.2 %s\n",
                 frames, matched, p50, p99, floor_found, f50, f99, p50 / f50, p99 / f99,
                 p50 <= 1.2 * f50 && p99 <= 1.2 * f99 ? "OK" : "OVER");
    return 0;
}
