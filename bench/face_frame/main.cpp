// p50/p99 of one verification frame (mirror, grey, detection, best region, _cmp) on one core.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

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
    std::vector<double> ms;
    int matched = 0;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        cv::Mat mirrored, gray;
        cv::flip(frame, mirrored, 1);
        cv::cvtColor(mirrored, gray, cv::COLOR_BGR2GRAY);
        const auto faces = vizmorn::detect_faces(gray);
        const cv::Mat roi = vizmorn::_get_best_face_roi(mirrored, faces);
        if (!roi.empty() && vizmorn::_cmp(saved, roi) > vizmorn::FACE_MATCH_THRESHOLD) ++matched;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double p50 = ms[ms.size() / 2], p99 = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))];
    std::fprintf(out, "face_frame frames=%d matches=%d p50_ms=%.2f p99_ms=%.2f target_p99_ms=33 %s\n", frames, matched,
                p50, p99, p99 < 33 ? "OK" : "OVER");
    return 0;
}
