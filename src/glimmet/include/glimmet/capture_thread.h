#pragma once
// The webcam's capture thread: opens a camera through a fixed order of indices and backends,
// reads frames at up to TARGET_FPS, keeps the newest preview image and full frame for the GUI,
// sends frames to the model at a pace while auto-vision is on, and reopens a camera that
// stalls. One object runs once; the manager makes a new one for each start.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "zuvo/camera.h"

namespace glimmet {

using Frame = zuvo::platform::CameraFrame;

// JPEG-encodes a frame at a quality; false when the encoder reports failure. May throw.
using JpegEncoder = std::function<bool(const Frame& frame, int quality, QByteArray& out)>;
// OpenCV's encoder, unless a test installed another (empty restores it).
bool encode_jpeg(const Frame& frame, int quality, QByteArray& out);
void set_jpeg_encoder(JpegEncoder encoder);

// Candidate camera indices: the preferred one first, then 0..3 without repeats.
std::vector<int> candidate_indices(std::optional<int> preferred);

class CameraVisionThread : public QThread {
    Q_OBJECT
public:
    static constexpr int PREVIEW_W = 640;
    static constexpr int VISION_W = 1024;
    static constexpr int TARGET_FPS = 30;

    explicit CameraVisionThread(double vision_fps = 0.5, std::optional<int> cam_index = std::nullopt,
                                bool mirror = true);
    ~CameraVisionThread() override;

    void set_auto_vision(bool on) { auto_vision_ = on; }
    void set_vision_fps(double fps);
    void set_mirror(bool on) { mirror_ = on; }
    void start_capture();
    void request_stop() { running_ = false; }
    bool stop_capture(int timeout_ms = 1500);

    // (newest preview, its number), or (null image, last_seq) when nothing newer is there.
    std::pair<QImage, int> take_preview(int last_seq);
    // A copy of the newest full frame; empty before the first one.
    Frame latest_raw();
    QString encode_latest();
    QString capture_single();

    double fps() const { return fps_.load(); }
    std::pair<int, int> resolution() const;
    std::optional<int> cam_index_open() const;
    bool running_flag() const { return running_.load(); }
    double vision_interval() const { return vision_interval_.load(); }

    // Base64 JPEG for the model: at most VISION_W wide, quality 72; empty when encoding fails.
    QString _frame_to_b64(const Frame& frame);

signals:
    void state_changed(const QString& state);
    void vision_frame_ready(const QString& b64);
    void error(const QString& message);

protected:
    void run() override;

private:
    std::unique_ptr<zuvo::platform::CameraDevice> _open();
    std::unique_ptr<zuvo::platform::CameraDevice> _open_once();
    void _pump(zuvo::platform::CameraDevice& cap);
    void _sleep(double sec);

    std::atomic<bool> running_{false};
    std::atomic<double> vision_fps_;
    std::atomic<double> vision_interval_;
    std::atomic<bool> auto_vision_{false};
    int quality_ = 72;
    std::optional<int> cam_index_;
    std::atomic<bool> mirror_;
    std::mutex lock_;
    QImage preview_;
    int seq_ = 0;
    Frame raw_;
    std::atomic<double> fps_{0.0};
    std::atomic<quint64> resolution_{0};
    std::atomic<int> cam_index_open_{-1};
};

}  // namespace glimmet
