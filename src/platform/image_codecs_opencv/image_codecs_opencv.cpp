// The entry points zuvo/cv_codecs.h resolves.
#include <opencv2/imgcodecs.hpp>

extern "C" {

__attribute__((visibility("default"))) bool zuvo_cv_imencode(const std::string& ext, const cv::Mat& img,
                                                              std::vector<uchar>& buf, const std::vector<int>& params) {
    return cv::imencode(ext, img, buf, params);
}

__attribute__((visibility("default"))) cv::Mat zuvo_cv_imread(const std::string& path, int flags) {
    return cv::imread(path, flags);
}

}
