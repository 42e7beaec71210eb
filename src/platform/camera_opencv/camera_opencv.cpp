#include "zuvo/camera.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>

namespace zuvo::platform {
namespace {

int cv_backend(CaptureBackend b) {
    switch (b) {
#ifdef _WIN32
        case CaptureBackend::DirectShow: return cv::CAP_DSHOW;
        case CaptureBackend::MediaFoundation: return cv::CAP_MSMF;
#endif
#ifdef __linux__
        case CaptureBackend::V4L2: return cv::CAP_V4L2;
#endif
        default: return cv::CAP_ANY;
    }
}

int cv_property(CameraProperty p) {
    switch (p) {
        case CameraProperty::FrameWidth: return cv::CAP_PROP_FRAME_WIDTH;
        case CameraProperty::FrameHeight: return cv::CAP_PROP_FRAME_HEIGHT;
        case CameraProperty::Fps: return cv::CAP_PROP_FPS;
        case CameraProperty::BufferSize: return cv::CAP_PROP_BUFFERSIZE;
        case CameraProperty::Fourcc: return cv::CAP_PROP_FOURCC;
    }
    return cv::CAP_PROP_FPS;
}

class OpenCvDevice : public CameraDevice {
public:
    explicit OpenCvDevice(std::unique_ptr<cv::VideoCapture> cap) : cap_(std::move(cap)) {}
    ~OpenCvDevice() override { release(); }

    bool is_opened() override {
        try {
            return cap_ && cap_->isOpened();
        } catch (const cv::Exception&) {
            return false;
        }
    }

    bool read(CameraFrame& frame) override {
        frame = CameraFrame();
        if (!cap_) return false;
        try {
            if (!cap_->read(mat_) || mat_.empty()) return false;
            cv::Mat bgr;
            if (mat_.type() == CV_8UC3) {
                bgr = mat_;
            } else if (mat_.type() == CV_8UC1) {
                cv::Mat ch[] = {mat_, mat_, mat_};
                cv::merge(ch, 3, bgr);
            } else {
                return false;
            }
            frame.width = bgr.cols;
            frame.height = bgr.rows;
            frame.bgr.resize(3 * bgr.cols * bgr.rows);
            const size_t row = size_t(bgr.cols) * 3;
            for (int y = 0; y < bgr.rows; ++y)
                std::memcpy(frame.bgr.data() + size_t(y) * row, bgr.ptr(y), row);
            return true;
        } catch (const cv::Exception&) {
            frame = CameraFrame();
            return false;
        }
    }

    bool set(CameraProperty p, double value) override {
        try {
            return cap_ && cap_->set(cv_property(p), value);
        } catch (const cv::Exception&) {
            return false;
        }
    }

    double get(CameraProperty p) override {
        try {
            return cap_ ? cap_->get(cv_property(p)) : 0.0;
        } catch (const cv::Exception&) {
            return 0.0;
        }
    }

    void release() override {
        if (!cap_) return;
        try {
            cap_->release();
        } catch (const cv::Exception&) {
            // the camera is released either way
        }
        cap_.reset();
    }

private:
    std::unique_ptr<cv::VideoCapture> cap_;
    cv::Mat mat_;
};

class OpenCvCameras : public CameraSystem {
public:
    // The library's own console chatter (probing backends, a missing camera) is not ours to
    // print: callers report what matters in their own lines.
    OpenCvCameras() { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT); }
    bool available() override { return true; }
    QString backend_name() const override { return QStringLiteral("OpenCV ") + QString::fromLatin1(CV_VERSION); }

    std::unique_ptr<CameraDevice> open(int index, CaptureBackend backend) override {
        auto cap = std::make_unique<cv::VideoCapture>();
        try {
            cap->open(index, cv_backend(backend));
        } catch (const cv::Exception&) {
            // a capture that failed to open reports is_opened() false
        }
        return std::make_unique<OpenCvDevice>(std::move(cap));
    }

    std::unique_ptr<CameraDevice> open_file(const QString& path) override {
        auto cap = std::make_unique<cv::VideoCapture>();
        try {
            cap->open(path.toStdString(), cv::CAP_ANY);
        } catch (const cv::Exception&) {
            // a capture that failed to open reports is_opened() false
        }
        return std::make_unique<OpenCvDevice>(std::move(cap));
    }
};

}  // namespace
}  // namespace zuvo::platform

extern "C" Q_DECL_EXPORT zuvo::platform::CameraSystem* zuvo_make_opencv_cameras() {
    return new zuvo::platform::OpenCvCameras();
}
