#include "zuvo/camera.h"

#include <QFileInfo>
#include <QLibrary>
#include <atomic>
#include <mutex>

#include <dlfcn.h>

namespace zuvo::platform {

QImage CameraFrame::to_image(bool mirror) const {
    if (empty()) return QImage();
    QImage img(width, height, QImage::Format_RGB888);
    const auto* src = reinterpret_cast<const uchar*>(bgr.constData());
    for (int y = 0; y < height; ++y) {
        const uchar* row = src + size_t(y) * size_t(width) * 3;
        uchar* out = img.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const uchar* p = row + size_t(mirror ? width - 1 - x : x) * 3;
            out[x * 3 + 0] = p[2];
            out[x * 3 + 1] = p[1];
            out[x * 3 + 2] = p[0];
        }
    }
    return img;
}

CameraFrame CameraFrame::from_image(const QImage& image) {
    CameraFrame f;
    if (image.isNull()) return f;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    f.width = rgb.width();
    f.height = rgb.height();
    f.bgr.resize(3 * f.width * f.height);
    auto* out = reinterpret_cast<uchar*>(f.bgr.data());
    for (int y = 0; y < f.height; ++y) {
        const uchar* in = rgb.constScanLine(y);
        for (int x = 0; x < f.width; ++x) {
            out[0] = in[x * 3 + 2];
            out[1] = in[x * 3 + 1];
            out[2] = in[x * 3 + 0];
            out += 3;
        }
    }
    return f;
}

double fourcc(const char code[4]) {
    const auto c = [&](int i) { return quint32(quint8(code[i])); };
    return double(c(0) | (c(1) << 8) | (c(2) << 16) | (c(3) << 24));
}

namespace {

class NoDevice : public CameraDevice {
public:
    bool is_opened() override { return false; }
    bool read(CameraFrame& frame) override {
        frame = CameraFrame();
        return false;
    }
    bool set(CameraProperty, double) override { return false; }
    double get(CameraProperty) override { return 0; }
    void release() override {}
};

// Where the capture library cannot be loaded: nothing ever opens.
class UnavailableCameras : public CameraSystem {
public:
    explicit UnavailableCameras(QString why) : why_(std::move(why)) {}
    bool available() override { return false; }
    QString backend_name() const override { return why_; }
    std::unique_ptr<CameraDevice> open(int, CaptureBackend) override { return std::make_unique<NoDevice>(); }
    std::unique_ptr<CameraDevice> open_file(const QString&) override { return std::make_unique<NoDevice>(); }

private:
    QString why_;
};

// The folder this library was loaded from; the backend library sits beside it.
QString own_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&own_folder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QString();
}

std::atomic<CameraSystem*> installed{nullptr};

}  // namespace

std::unique_ptr<CameraSystem> make_opencv_cameras() {
    using Factory = CameraSystem* (*)();
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // Kept loaded for the life of the process: devices and systems made by it live on.
    static QLibrary* lib = nullptr;
    if (!lib) {
        lib = new QLibrary(own_folder() + QStringLiteral("/libzuvo_camera_opencv"));
        lib->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    }
    if (!lib->isLoaded() && !lib->load())
        return std::make_unique<UnavailableCameras>(QStringLiteral("OpenCV camera backend not loaded: ") + lib->errorString());
    const auto make = reinterpret_cast<Factory>(lib->resolve("zuvo_make_opencv_cameras"));
    if (!make) return std::make_unique<UnavailableCameras>(QStringLiteral("OpenCV camera backend is incomplete"));
    return std::unique_ptr<CameraSystem>(make());
}

CameraSystem& cameras() {
    if (CameraSystem* c = installed.load()) return *c;
    static std::unique_ptr<CameraSystem> system = make_opencv_cameras();
    return *system;
}

void set_cameras(CameraSystem* system) { installed.store(system); }

}  // namespace zuvo::platform
