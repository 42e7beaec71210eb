#pragma once
// Camera-vision and screen-share forwarding: frames go to the live session, the model hears
// when a camera or a share starts seeing and when it ends, and the window follows both.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "glimmet_api.h"
#include "panecast_api.h"
#include "window/window_host.h"

class QWidget;

namespace ovix {

// Ends a screen share for good at close: the component's shutdown, else its stop.
void shutdown_screen_share(panecast::ScreenShareManager* mgr);

class VisionForward : public QObject {
    Q_OBJECT
public:
    // Runs _init_cam_vision and _init_screenshare.
    VisionForward(WindowHost& host, Modules& mods, const PartTimings& timings, QObject* parent);
    ~VisionForward() override;

    glimmet::CameraVisionManager* _cv_mgr() const { return cv_mgr_.get(); }
    panecast::ScreenShareManager* _ss_mgr() const { return ss_mgr_.get(); }
    QWidget* _cv_panel = nullptr;
    bool _cv_first_frame_pending = false;
    bool _ss_first_frame_pending = false;

    bool camera_active() const;  // camera vision loaded and capturing
    bool sharing_active() const; // screen share loaded and sharing
    // The window's close handler: stops both managers' work.
    void shutdown();

    // Refreshes the edge glow after a camera or share change.
    std::function<void()> update_edge_glow;

public slots:
    void _on_cv_frame(const QString& b64_jpeg);
    void _on_cv_describe_now();
    void _on_cv_started();
    void _on_cv_stopped();
    void _on_cv_error(const QString& err);
    void _on_cv_status(const QString& text);
    void _on_cv_ui_frame(const QImage& img);
    void _on_ss_frame(const QString& b64_jpeg);
    void _on_ss_started();
    void _on_ss_stopped();
    void _on_ss_error(const QString& err);
    void _on_ss_status(const QString& text);
    void _on_screenshare();

private:
    void _init_cam_vision();
    void _init_screenshare();
    void _edge();

    WindowHost& host_;
    Modules& mods_;
    PartTimings timings_;
    std::unique_ptr<glimmet::CameraVisionManager> cv_mgr_;
    std::unique_ptr<panecast::ScreenShareManager> ss_mgr_;
};

}  // namespace ovix
