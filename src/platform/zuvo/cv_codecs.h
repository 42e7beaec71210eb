#pragma once
// cv::imencode and cv::imread through the codec library zuvo_platform opens on first use
// (zuvo/image_codecs.h). Same arguments and results; a library that cannot be opened gives a
// failed encode and an empty image, as OpenCV does for an unusable format or file.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "zuvo/image_codecs.h"

namespace zuvo::platform {

inline bool cv_imencode(const std::string& ext, const cv::Mat& img, std::vector<uchar>& buf,
                        const std::vector<int>& params = {}) {
    using Fn = bool (*)(const std::string&, const cv::Mat&, std::vector<uchar>&, const std::vector<int>&);
    static const auto fn = reinterpret_cast<Fn>(image_codecs_symbol("zuvo_cv_imencode"));
    return fn ? fn(ext, img, buf, params) : false;
}

inline cv::Mat cv_imread(const std::string& path, int flags) {
    using Fn = cv::Mat (*)(const std::string&, int);
    static const auto fn = reinterpret_cast<Fn>(image_codecs_symbol("zuvo_cv_imread"));
    return fn ? fn(path, flags) : cv::Mat();
}

}  // namespace zuvo::platform
