#pragma once
// The GUI-side owner of camera vision: starts and retires capture threads, pulls previews on a
// 33 ms timer, publishes statistics once a second, forwards the current thread's reports and
// keeps the camera settings across restarts; describe-now and snapshots.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

#include "glimmet/capture_thread.h"
#include "glimmet_api.h"

namespace glimmet::vision {

extern const char* const DESCRIBE_PROMPT;

class CameraVisionManager : public QObject, public glimmet::CameraVisionManager {
    Q_OBJECT
public:
    CameraVisionManager();
    ~CameraVisionManager() override;

    QObject* object() override { return this; }
    bool is_active() const override { return _active; }
    std::optional<int> camera_index() const;
    bool auto_vision() const { return _auto_mode; }
    double vision_fps() const { return _vision_fps; }
    bool mirror() const { return _mirror; }

    void start() override;
    void stop() override;
    void toggle() override;
    void shutdown() override;
    void set_auto_vision(bool on) override;
    void set_vision_fps(double fps);
    void set_mirror(bool on);
    void set_camera_index(std::optional<int> idx);
    QString grab_b64();

    // True when a frame was taken (and counted as sent).
    bool describe_now(WsGetter get_ws_func, LoopGetter get_loop_func) override;
    QString snapshot();

    // For tests and the panel.
    CameraVisionThread* _current() const { return _thread; }
    int _sent_count() const { return _sent; }
    int _dying_count() const { return int(_dying.size()); }
    bool _restart_pending() const { return _restart.isActive(); }
    // Gap between the two describe-now messages; finishing-thread wait in start and shutdown.
    int describe_gap_ms = 50;
    int finish_wait_ms = 1500;
    int restart_delay_ms = 150;

signals:
    void sig_vision_frame(const QString& b64_jpeg);
    void sig_ui_frame(const QImage& img);
    void sig_preview_frame(const QImage& img);
    void sig_started();
    void sig_stopped();
    void sig_error(const QString& err);
    void sig_status(const QString& text);
    void sig_describe_now(const QString& b64_jpeg);
    void sig_state(const QString& state);
    void sig_stats(double fps, int sent, double ago, int w, int h);
    void sig_frame_sent();
    void sig_snapshot(const QString& path);

private slots:
    void _pull_frame();
    void _emit_stats();

public:
    // Reports of a capture thread; those of a thread that is no longer current are dropped.
    void _on_state(CameraVisionThread* thread, const QString& state);
    void _on_vision(CameraVisionThread* thread, const QString& b64);
    void _on_error(CameraVisionThread* thread, const QString& err);

private:
    void _wait_dying();
    void _retire(CameraVisionThread* thread);

    CameraVisionThread* _thread = nullptr;
    bool _active = false;
    bool _auto_mode = true;
    double _vision_fps = 0.5;
    bool _mirror = true;
    std::optional<int> _cam_index;
    int _sent = 0;
    double _last_sent = 0.0;
    int _last_seq = 0;
    int _tick = 0;
    QList<QPointer<CameraVisionThread>> _dying;
    QTimer _pull;
    QTimer _stats;
    QTimer _restart;
};

}  // namespace glimmet::vision
