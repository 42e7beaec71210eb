#pragma once
// Webcams: open by index with a capture-backend preference, read frames, ask for a size and
// a frame rate, release. The system backend is OpenCV's video capture, loaded on first use
// from its own library (libzuvo_camera_opencv.so beside this one) so that programs without a
// camera never load OpenCV; the testkit has a scripted fake (zuvo_test/fake_camera.h).
//
// A device is used from one thread at a time; open() may be called from any thread.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

namespace zuvo::platform {

// One frame as the camera delivered it: 8 bits per channel, blue-green-red, rows packed
// (3 * width bytes each). Copies share the pixels until one is written.
struct CameraFrame {
    int width = 0;
    int height = 0;
    QByteArray bgr;

    bool empty() const { return width <= 0 || height <= 0 || bgr.size() < 3 * width * height; }
    // An RGB888 image that owns its pixels; `mirror` flips it left to right.
    QImage to_image(bool mirror = false) const;
    // Any image, converted to packed BGR.
    static CameraFrame from_image(const QImage& image);
};

// Capture backends in the library's terms. Where the library has no such backend (DirectShow
// and Media Foundation off Windows, V4L2 off Linux) the automatic choice takes its place.
enum class CaptureBackend { Any, DirectShow, MediaFoundation, V4L2 };

enum class CameraProperty { FrameWidth, FrameHeight, Fps, BufferSize, Fourcc };

// The four-character code of a pixel format, as the library takes it: fourcc("MJPG").
double fourcc(const char code[4]);

class CameraDevice {
public:
    virtual ~CameraDevice() = default;
    virtual bool is_opened() = 0;
    // Next frame; false when the read failed or gave no frame (`frame` is then left empty).
    virtual bool read(CameraFrame& frame) = 0;
    // Asks for a setting; true when the device took it (most cameras round or ignore some).
    virtual bool set(CameraProperty property, double value) = 0;
    // The setting in force, 0 when unknown.
    virtual double get(CameraProperty property) = 0;
    // Lets the camera go; the destructor does it too.
    virtual void release() = 0;
};

class CameraSystem {
public:
    virtual ~CameraSystem() = default;
    // True when the capture library is there.
    virtual bool available() = 0;
    // Names the facility in texts ("OpenCV 4.6.0"), or why it is missing.
    virtual QString backend_name() const = 0;
    // Never null; is_opened() tells whether a camera answered.
    virtual std::unique_ptr<CameraDevice> open(int index, CaptureBackend backend = CaptureBackend::Any) = 0;
    // A video file played as a camera (tests, recorded input).
    virtual std::unique_ptr<CameraDevice> open_file(const QString& path) = 0;
};

// Loads the OpenCV backend; answers unavailable (with the reason in backend_name()) when its
// library cannot be loaded.
std::unique_ptr<CameraSystem> make_opencv_cameras();

// The process-wide cameras: OpenCV unless a test installed another.
CameraSystem& cameras();

// Whether cameras().available() would be true, answered without loading the capture library
// into this process when it is not loaded yet: a short-lived child (the dynamic loader listing
// the backend's libraries) tells whether the backend and every library it needs can be
// loaded. start_camera_check() starts that child early; cameras_available() takes its answer
// (starting it when nobody did), or asks the installed or already loaded cameras, or loads
// them here when no child can run.
void start_camera_check();
bool cameras_available();
void set_cameras(CameraSystem* system);  // nullptr restores the system one

}  // namespace zuvo::platform
