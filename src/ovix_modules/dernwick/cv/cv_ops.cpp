// The entries of libdernwick_cv. Built with hidden symbols: only dernwick_cv_ops is seen.
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cv/cv_ops.h"

namespace dernwick::cv_ops {

namespace {

cv::Mat rgb_mat(const QImage& image) {
    const QImage c = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat m(c.height(), c.width(), CV_8UC3, const_cast<uchar*>(c.constBits()), size_t(c.bytesPerLine()));
    return m.clone();
}

QImage grey_image(const cv::Mat& m) {
    QImage out(m.cols, m.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < m.rows; ++y) memcpy(out.scanLine(y), m.ptr(y), size_t(m.cols));
    return out;
}

// Enlarged by `factor` with Lanczos resampling, then grey.
cv::Mat enlarged_grey(const QImage& image, int factor) {
    cv::Mat big;
    cv::resize(rgb_mat(image), big, cv::Size(image.width() * factor, image.height() * factor), 0, 0,
               cv::INTER_LANCZOS4);
    cv::Mat grey;
    cv::cvtColor(big, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

QImage pass2(const QImage& image) {
    cv::Mat grey = enlarged_grey(image, 3);
    if (cv::mean(grey)[0] < 100.0) cv::bitwise_not(grey, grey);
    const int mean = int(cv::mean(grey)[0]);
    cv::Mat raised;
    grey.convertTo(raised, CV_8U, 2.5, mean * (1.0 - 2.5));
    return grey_image(raised);
}

QImage pass3(const QImage& image) {
    cv::Mat grey = enlarged_grey(image, 2);
    cv::Mat bw;
    cv::threshold(grey, bw, 127, 255, cv::THRESH_BINARY);
    return grey_image(bw);
}

}  // namespace

}  // namespace dernwick::cv_ops

extern "C" __attribute__((visibility("default"))) const dernwick::cv_ops::Ops* dernwick_cv_ops() {
    static const dernwick::cv_ops::Ops ops{dernwick::cv_ops::OPS_VERSION, &dernwick::cv_ops::pass2,
                                           &dernwick::cv_ops::pass3};
    return &ops;
}
