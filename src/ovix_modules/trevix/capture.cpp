#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <mutex>

#include "trevix/module.h"
#include "trevix/vision.h"
#include "zuvo/camera.h"
#include "zuvo/clock.h"
#include "zuvo/image_file.h"
#include "zuvo/log.h"
#include "zuvo/os.h"

namespace trevix {

using namespace zuvo::platform;

WebcamThread::WebcamThread(const QString& save_dir) : QThread(nullptr), dir_(save_dir) {}

void WebcamThread::run() {
    try {
        if (!opencv_ok()) {
            emit sig_error(QStringLiteral("OpenCV not installed (sudo apt install libopencv-videoio406)"));
            return;
        }
        std::vector<CaptureBackend> backends;
        if (is_windows()) backends = {CaptureBackend::DirectShow, CaptureBackend::MediaFoundation, CaptureBackend::Any};
        else backends = {CaptureBackend::Any};
        std::unique_ptr<CameraDevice> cam;
        CameraFrame frame;
        for (CaptureBackend b : backends) {
            for (int index = 0; index < 3 && !cam; ++index) {
                try {
                    auto dev = cameras().open(index, b);
                    if (dev && dev->is_opened()) {
                        if (dev->read(frame) && !frame.empty()) {
                            cam = std::move(dev);
                            break;
                        }
                        dev->release();
                    }
                } catch (...) {
                    // this camera failed; the next one is tried
                }
            }
            if (cam) break;
        }
        if (!cam) {
            emit sig_error(QStringLiteral("No webcam found / access denied"));
            return;
        }
        for (int i = 0; i < 12; ++i) {
            CameraFrame skip;
            cam->read(skip);
            zuvo::clock().sleep(0.03);
        }
        CameraFrame photo;
        const bool ok = cam->read(photo);
        cam->release();
        if (!ok || photo.empty()) {
            emit sig_error(QStringLiteral("Frame capture failed"));
            return;
        }
        need_folder(dir_);
        const QString path = QDir(dir_).filePath(QStringLiteral("cam_") + time_stamp() + QStringLiteral(".jpg"));
        QString why;
        if (zuvo::platform::save_image_file(photo.to_image(), path, "JPEG", 92, &why)) emit sig_ok(path);
        else emit sig_error(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + why);
    } catch (const std::exception& e) {
        emit sig_error(QString::fromUtf8(e.what()));
    } catch (...) {
        emit sig_error(QStringLiteral("unknown error"));
    }
}

namespace {

std::mutex& methods_lock() {
    static std::mutex m;
    return m;
}
std::vector<ScreenCapture::Method>& custom_methods() {
    static std::vector<ScreenCapture::Method> v;
    return v;
}

// The primary screen through Qt, on the GUI thread. (The synthetic input offers no screenshot
// of its own, so this is the one built-in method.)
void grab_primary(const QString& path) {
    on_gui_thread([&] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) throw std::runtime_error("no screen");
        const QPixmap shot = screen->grabWindow(0);
        if (shot.isNull()) throw std::runtime_error("the screen grab gave no image");
        QString why;
        if (!zuvo::platform::save_image_file(shot.toImage(), path, "PNG", -1, &why))
            throw std::runtime_error("cannot write " + path.toStdString() + ": " + why.toStdString());
    });
}

}  // namespace

std::vector<ScreenCapture::Method> ScreenCapture::methods() {
    {
        std::lock_guard<std::mutex> l(methods_lock());
        if (!custom_methods().empty()) return custom_methods();
    }
    return {{QStringLiteral("Qt screen"), [] { return flags().SCREEN_CAPTURE_OK; }, grab_primary}};
}

void ScreenCapture::set_methods(std::vector<Method> methods) {
    std::lock_guard<std::mutex> l(methods_lock());
    custom_methods() = std::move(methods);
}

std::optional<QString> ScreenCapture::capture(const QString& save_path) {
    need_folder(CAM_DIR());
    const QString path = save_path.isEmpty()
                             ? QDir(CAM_DIR()).filePath(QStringLiteral("screen_") + time_stamp() + QStringLiteral(".png"))
                             : save_path;
    const QString tag = QStringLiteral("[Vision]");
    zuvo::log_line(tag, QStringLiteral("Taking screenshot: ") + path);
    for (const Method& m : methods()) {
        if (!m.loaded || !m.loaded()) continue;
        try {
            m.save(path);
            if (QFileInfo::exists(path)) {
                zuvo::log_line(tag, QStringLiteral("Screenshot success (") + m.label + QLatin1Char(')'));
                return path;
            }
        } catch (const std::exception& e) {
            zuvo::log_line(tag, m.label + QStringLiteral(" error: ") + QString::fromUtf8(e.what()));
        }
    }
    return std::nullopt;
}

}  // namespace trevix
