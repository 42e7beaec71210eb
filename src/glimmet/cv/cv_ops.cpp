// The entries of libglimmet_cv. Built with hidden symbols: only glimmet_cv_ops is seen.
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>  // the flags; the codecs come through zuvo/cv_codecs.h
#include <opencv2/imgproc.hpp>
#include <vector>

#include "cv/cv_ops.h"
#include "zuvo/cv_codecs.h"

namespace glimmet::cv_ops {

namespace {

cv::Mat as_mat(const Frame& f) { return cv::Mat(f.height, f.width, CV_8UC3, const_cast<char*>(f.bgr.constData())); }

bool encode_jpeg(const Frame& frame, int quality, QByteArray& out) {
    std::vector<uchar> buf;
    if (!zuvo::platform::cv_imencode(".jpg", as_mat(frame), buf, {cv::IMWRITE_JPEG_QUALITY, quality})) return false;
    out = QByteArray(reinterpret_cast<const char*>(buf.data()), int(buf.size()));
    return true;
}

QByteArray shrunk_bgr(const Frame& frame, int w, int h) {
    cv::Mat small;
    cv::resize(as_mat(frame), small, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    return QByteArray(reinterpret_cast<const char*>(small.data), int(small.total() * small.elemSize()));
}

QImage preview(const Frame& f, int pw, int ph, bool mirror) {
    cv::Mat scaled;
    if (pw != f.width || ph != f.height) cv::resize(as_mat(f), scaled, cv::Size(pw, ph), 0, 0, cv::INTER_LINEAR);
    else scaled = as_mat(f);
    cv::Mat shown;
    if (mirror) cv::flip(scaled, shown, 1);
    else shown = scaled;
    cv::Mat rgb;
    cv::cvtColor(shown, rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, pw, ph, 3 * pw, QImage::Format_RGB888).copy();
}

}  // namespace

}  // namespace glimmet::cv_ops

extern "C" __attribute__((visibility("default"))) const glimmet::cv_ops::Ops* glimmet_cv_ops() {
    static const glimmet::cv_ops::Ops ops{glimmet::cv_ops::OPS_VERSION, &glimmet::cv_ops::encode_jpeg,
                                          &glimmet::cv_ops::shrunk_bgr, &glimmet::cv_ops::preview};
    return &ops;
}
