#pragma once
// A scripted camera system for tests, and MJPG test videos written with OpenCV.
//
//   zuvo::test::FakeCamera cam;
//   zuvo::test::FakeCameraScript s;
//   s.opens = {false, false, true};   // third attempt on index 0 opens
//   s.stall_after = 30;               // then the camera stops delivering
//   cam.script(0, s);
//   zuvo::platform::set_cameras(&cam);
#include <QSize>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "zuvo/camera.h"

namespace zuvo::test {

struct FakeCameraScript {
    // Outcome of each open attempt of this index, in order; the last one repeats.
    std::vector<bool> opens{true};
    // Opens only through this backend (others fail) when set.
    std::optional<platform::CaptureBackend> only_backend;
    // Read numbers (from 0, counted per opened device) that fail.
    std::set<int> failing_reads;
    // After this many reads of a device every further read fails (the camera stalled); -1 never.
    int stall_after = -1;
    // zuvo::clock().sleep before every read (a slow camera); virtual with a test clock.
    double read_delay_s = 0;
    // Frames played in a loop; empty: generated frames of `size` (see generated_frame).
    std::vector<platform::CameraFrame> frames;
    QSize size{640, 480};
};

class FakeCamera : public platform::CameraSystem {
public:
    FakeCamera();
    ~FakeCamera() override;

    bool available() override;
    QString backend_name() const override;
    std::unique_ptr<platform::CameraDevice> open(int index, platform::CaptureBackend backend) override;
    // Plays the frames scripted for `path` with script_file, else opens nothing.
    std::unique_ptr<platform::CameraDevice> open_file(const QString& path) override;

    void script(int index, FakeCameraScript script);
    void script_file(const QString& path, FakeCameraScript script);
    void set_available(bool on);
    // While held, every read waits until hold_reads(false); wait_read_held: a read is waiting.
    void hold_reads(bool on);
    bool wait_read_held(int timeout_ms = 5000) const;

    struct Attempt {
        double at = 0;  // zuvo::clock().monotonic()
        int index = 0;  // -1 for a file
        platform::CaptureBackend backend = platform::CaptureBackend::Any;
        bool opened = false;
    };
    struct Setting {
        int index = 0;
        platform::CameraProperty property = platform::CameraProperty::Fps;
        double value = 0;
    };
    std::vector<Attempt> attempts() const;
    std::vector<Setting> settings() const;
    int reads(int index) const;     // reads of every device of this index
    int open_devices() const;       // opened and not yet released
    int releases() const;

    // Generated frame number `n`: blue rises with x + n, green with y, red stays 200, so
    // frames differ from each other and left differs from right.
    static platform::CameraFrame generated_frame(QSize size, int n);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Writes `frames` (all of one size) as an MJPG AVI; false (with the reason) on failure.
bool write_mjpg_avi(const QString& path, const std::vector<platform::CameraFrame>& frames, double fps = 30,
                    QString* error = nullptr);
// Every frame of a video file, read through the OpenCV camera backend.
std::vector<platform::CameraFrame> read_video(const QString& path);

}  // namespace zuvo::test
