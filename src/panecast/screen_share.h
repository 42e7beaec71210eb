#pragma once
// The screen-share manager, its toggle button and the frame sender behind the panecast API.
#include <QObject>
#include <QPointer>
#include <QString>

#include "panecast_api.h"

class QTimer;
class QScreen;

namespace panecast {

// Widest frame handed out; wider screens are scaled down, keeping the aspect ratio.
constexpr int MAX_FRAME_WIDTH = 1280;
constexpr int JPEG_QUALITY = 70;
constexpr double MAX_FPS = 30.0;

// Shown when the platform hands out no screen image (no screen, or Wayland without grab rights).
extern const QString NO_SCREEN_TEXT;
extern const QString NO_JPEG_TEXT;

// The frame of one grab: the screen scaled to at most MAX_FRAME_WIDTH, as base64 JPEG text.
// Empty when the image is null or cannot be encoded.
QString encode_frame(const QImage& screen);

// Captures the whole primary screen on the GUI thread every 1/fps seconds while active.
class ScreenShare : public QObject, public ScreenShareManager {
    Q_OBJECT
public:
    explicit ScreenShare(double fps = 1.0, QObject* parent = nullptr);
    ~ScreenShare() override;

    QObject* object() override { return this; }
    void start() override;
    void stop() override;
    void toggle() override;
    bool is_active() const override { return active_; }
    // Stops sharing and the capture timer for good; later starts are ignored.
    Q_INVOKABLE void shutdown();

    double fps() const { return fps_; }
    int interval_ms() const;

signals:
    void sig_started();
    void sig_stopped();
    void sig_error(const QString& text);
    void sig_status(const QString& text);
    void sig_frame_ready(const QString& b64_jpeg);

private:
    // One grab and hand-out; false (after sig_error) when nothing could be grabbed.
    bool _capture();
    void _tick();

    double fps_ = 1.0;
    bool active_ = false;
    bool shut_ = false;
    QTimer* timer_ = nullptr;
};

// The header's screen-share switch: a toggle-look button told the sharing state from outside.
class ShareButton : public ScreenShareButton {
    Q_OBJECT
public:
    explicit ShareButton(QWidget* p = nullptr);
    void set_sharing(bool on) override;
    bool sharing() const { return on_; }

private:
    bool on_ = false;
};

// Keeps the newest frame and the share notes for a caller that sends them itself.
class FrameSender : public ScreenFrameSender {
public:
    void push_frame(const QString& b64_jpeg) override;
    void send_screen_start_notify(const QString& t = QString()) override;
    void send_screen_stop_notify() override;

    QString latest;
    int frames = 0;
    bool sharing = false;
    QString note;
};

}  // namespace panecast
