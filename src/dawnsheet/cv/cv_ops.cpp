// The entries of libdawnsheet_cv. Built with hidden symbols: only dawnsheet_cv_ops is seen.
#include <exception>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cv/cv_ops.h"

namespace dawnsheet::cv_ops {

namespace {

QImage frost(const QImage& rgb888, const QRectF& rect, std::string* error) {
    try {
        const cv::Mat rgb(rgb888.height(), rgb888.width(), CV_8UC3, const_cast<uchar*>(rgb888.constBits()),
                          size_t(rgb888.bytesPerLine()));
        const int w = int(rect.width()), h = int(rect.height());
        const int l = int(rect.x() - 30), t = int(rect.y() - 30);
        const int r = int(rect.x() + rect.width() + 30), b = int(rect.y() + rect.height() + 30);
        // Parts of the box outside the picture are black, as a plain crop gives them.
        cv::Mat box(b - t, r - l, CV_8UC3, cv::Scalar(0, 0, 0));
        const cv::Rect inside = cv::Rect(l, t, r - l, b - t) & cv::Rect(0, 0, rgb.cols, rgb.rows);
        if (inside.area() > 0) rgb(inside).copyTo(box(cv::Rect(inside.x - l, inside.y - t, inside.width, inside.height)));
        cv::Mat blurred;
        cv::GaussianBlur(box, blurred, cv::Size(0, 0), 16.0);
        cv::Mat crop = blurred(cv::Rect(30, 30, w, h)).clone();
        const cv::Mat tint(crop.rows, crop.cols, CV_8UC3, cv::Scalar(6, 4, 7));
        cv::Mat out;
        cv::addWeighted(crop, 0.45, tint, 0.55, 0.0, out);
        return QImage(out.data, out.cols, out.rows, int(out.step), QImage::Format_RGB888).copy();
    } catch (const std::exception& e) {
        *error = e.what();
    } catch (...) {
        *error = "unknown error";
    }
    return QImage();
}

}  // namespace

}  // namespace dawnsheet::cv_ops

extern "C" __attribute__((visibility("default"))) const dawnsheet::cv_ops::Ops* dawnsheet_cv_ops() {
    static const dawnsheet::cv_ops::Ops ops{dawnsheet::cv_ops::OPS_VERSION, &dawnsheet::cv_ops::frost};
    return &ops;
}
