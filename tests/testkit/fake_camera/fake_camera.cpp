#include "zuvo_test/fake_camera.h"

#include <chrono>
#include <condition_variable>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "zuvo/clock.h"

namespace zuvo::test {

using platform::CameraDevice;
using platform::CameraFrame;
using platform::CameraProperty;
using platform::CaptureBackend;

struct FakeCamera::State {
    mutable std::mutex mutex;
    mutable std::condition_variable held_changed;
    bool hold = false;
    int held = 0;  // reads waiting while held
    bool available = true;
    std::map<int, FakeCameraScript> scripts;
    std::map<QString, FakeCameraScript> files;
    std::map<int, size_t> opens_done;
    std::vector<Attempt> attempts;
    std::vector<Setting> settings;
    std::map<int, int> reads;
    int open_devices = 0;
    int releases = 0;
};

namespace {

class FakeDevice : public CameraDevice {
public:
    FakeDevice(std::shared_ptr<FakeCamera::State> state, int index, std::optional<FakeCameraScript> script)
        : state_(std::move(state)), index_(index), script_(std::move(script)) {
        if (script_) {
            std::lock_guard<std::mutex> lock(state_->mutex);
            ++state_->open_devices;
            width_ = script_->frames.empty() ? script_->size.width() : script_->frames.front().width;
            height_ = script_->frames.empty() ? script_->size.height() : script_->frames.front().height;
        }
    }
    ~FakeDevice() override { release(); }

    bool is_opened() override { return script_.has_value(); }

    bool read(CameraFrame& frame) override {
        frame = CameraFrame();
        if (!script_) return false;
        if (script_->read_delay_s > 0) clock().sleep(script_->read_delay_s);
        const int n = read_count_++;
        {
            std::unique_lock<std::mutex> lock(state_->mutex);
            if (state_->hold) {
                ++state_->held;
                state_->held_changed.notify_all();
                state_->held_changed.wait(lock, [this] { return !state_->hold; });
                --state_->held;
            }
            ++state_->reads[index_];
        }
        if (script_->failing_reads.count(n)) return false;
        if (script_->stall_after >= 0 && n >= script_->stall_after) return false;
        if (!script_->frames.empty()) {
            frame = script_->frames[size_t(good_++) % script_->frames.size()];
        } else {
            frame = FakeCamera::generated_frame(QSize(width_, height_), good_++);
        }
        return true;
    }

    bool set(CameraProperty p, double value) override {
        if (!script_) return false;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->settings.push_back({index_, p, value});
        }
        // A generated camera takes any size it is asked for.
        if (script_->frames.empty() && value >= 1) {
            if (p == CameraProperty::FrameWidth) width_ = int(value);
            if (p == CameraProperty::FrameHeight) height_ = int(value);
        }
        if (p == CameraProperty::Fps) fps_ = value;
        return true;
    }

    double get(CameraProperty p) override {
        if (!script_) return 0;
        switch (p) {
            case CameraProperty::FrameWidth: return width_;
            case CameraProperty::FrameHeight: return height_;
            case CameraProperty::Fps: return fps_;
            default: return 0;
        }
    }

    void release() override {
        if (!script_) return;
        script_.reset();
        std::lock_guard<std::mutex> lock(state_->mutex);
        --state_->open_devices;
        ++state_->releases;
    }

private:
    std::shared_ptr<FakeCamera::State> state_;
    int index_;
    std::optional<FakeCameraScript> script_;
    int read_count_ = 0;
    int good_ = 0;
    int width_ = 0;
    int height_ = 0;
    double fps_ = 30;
};

}  // namespace

FakeCamera::FakeCamera() : state_(std::make_shared<State>()) {}
FakeCamera::~FakeCamera() { hold_reads(false); }  // a held read never outlasts the fake

bool FakeCamera::available() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->available;
}

void FakeCamera::set_available(bool on) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->available = on;
}

void FakeCamera::hold_reads(bool on) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->hold = on;
    state_->held_changed.notify_all();
}

bool FakeCamera::wait_read_held(int timeout_ms) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->held_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return state_->held > 0; });
}

QString FakeCamera::backend_name() const { return QStringLiteral("fake camera"); }

void FakeCamera::script(int index, FakeCameraScript script) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->scripts[index] = std::move(script);
    state_->opens_done[index] = 0;
}

void FakeCamera::script_file(const QString& path, FakeCameraScript script) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->files[path] = std::move(script);
}

std::unique_ptr<CameraDevice> FakeCamera::open(int index, CaptureBackend backend) {
    std::optional<FakeCameraScript> granted;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        bool opened = false;
        const auto it = state_->scripts.find(index);
        if (state_->available && it != state_->scripts.end()) {
            const FakeCameraScript& s = it->second;
            size_t& done = state_->opens_done[index];
            const bool outcome = s.opens.empty() ? false : s.opens[std::min(done, s.opens.size() - 1)];
            ++done;
            opened = outcome && (!s.only_backend || *s.only_backend == backend);
            if (opened) granted = s;
        }
        state_->attempts.push_back({clock().monotonic(), index, backend, opened});
    }
    return std::make_unique<FakeDevice>(state_, index, std::move(granted));
}

std::unique_ptr<CameraDevice> FakeCamera::open_file(const QString& path) {
    std::optional<FakeCameraScript> granted;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        const auto it = state_->files.find(path);
        if (state_->available && it != state_->files.end()) granted = it->second;
        state_->attempts.push_back({clock().monotonic(), -1, CaptureBackend::Any, granted.has_value()});
    }
    return std::make_unique<FakeDevice>(state_, -1, std::move(granted));
}

std::vector<FakeCamera::Attempt> FakeCamera::attempts() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->attempts;
}

std::vector<FakeCamera::Setting> FakeCamera::settings() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->settings;
}

int FakeCamera::reads(int index) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto it = state_->reads.find(index);
    return it == state_->reads.end() ? 0 : it->second;
}

int FakeCamera::open_devices() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->open_devices;
}

int FakeCamera::releases() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->releases;
}

CameraFrame FakeCamera::generated_frame(QSize size, int n) {
    CameraFrame f;
    f.width = size.width();
    f.height = size.height();
    f.bgr.resize(3 * f.width * f.height);
    auto* p = reinterpret_cast<uchar*>(f.bgr.data());
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            *p++ = uchar((x + n) & 0xff);
            *p++ = uchar(y & 0xff);
            *p++ = 200;
        }
    }
    return f;
}

bool write_mjpg_avi(const QString& path, const std::vector<CameraFrame>& frames, double fps, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (frames.empty() || frames.front().empty()) return fail(QStringLiteral("no frames"));
    const int w = frames.front().width, h = frames.front().height;
    try {
        cv::VideoWriter out(path.toStdString(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps, cv::Size(w, h), true);
        if (!out.isOpened()) return fail(QStringLiteral("the video writer did not open"));
        for (const CameraFrame& f : frames) {
            if (f.width != w || f.height != h || f.empty()) return fail(QStringLiteral("frames differ in size"));
            const cv::Mat m(h, w, CV_8UC3, const_cast<char*>(f.bgr.constData()));
            out.write(m);
        }
        out.release();
    } catch (const cv::Exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
    return true;
}

std::vector<CameraFrame> read_video(const QString& path) {
    std::vector<CameraFrame> out;
    const auto cams = platform::make_opencv_cameras();
    auto dev = cams->open_file(path);
    CameraFrame f;
    while (dev->is_opened() && dev->read(f)) out.push_back(f);
    return out;
}

}  // namespace zuvo::test
