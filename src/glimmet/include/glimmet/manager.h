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
    bool is_active() const override { return active_; }
    std::optional<int> camera_index() const;
    bool auto_vision() const { return auto_mode_; }
    double vision_fps() const { return vision_fps_; }
    bool mirror() const { return mirror_; }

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
    CameraVisionThread* _current() const { return thread_; }
    int _sent_count() const { return sent_; }
    int _dying_count() const { return int(dying_.size()); }
    bool _restart_pending() const { return restart_.isActive(); }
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

    CameraVisionThread* thread_ = nullptr;
    bool active_ = false;
    bool auto_mode_ = true;
    double vision_fps_ = 0.5;
    bool mirror_ = true;
    std::optional<int> cam_index_;
    int sent_ = 0;
    double last_sent_ = 0.0;
    int last_seq_ = 0;
    int tick_ = 0;
    QList<QPointer<CameraVisionThread>> dying_;
    QTimer pull_;
    QTimer stats_;
    QTimer restart_;
};

}  // namespace glimmet::vision
