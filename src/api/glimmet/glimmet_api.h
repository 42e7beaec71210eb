#pragma once
// Camera vision (glimmet): what the main module and the main window use of it.
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "zuvo_module.h"

namespace glimmet {

// The session's websocket (a QWebSocket) and an object living on the session's event-loop
// thread; either may be null when no session runs.
using WsGetter = std::function<QObject*()>;
using LoopGetter = std::function<QObject*()>;

class CameraVisionManager {
public:
    virtual ~CameraVisionManager() = default;
    // The Qt object that carries the signals, built on the GUI thread and emitting there:
    //   sig_vision_frame(QString b64_jpeg), sig_ui_frame(QImage), sig_started(), sig_stopped(),
    //   sig_error(QString), sig_status(QString), sig_describe_now(QString), sig_frame_sent().
    // Null in the substitute: it has no signals to connect.
    virtual QObject* object() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void shutdown() = 0;
    virtual void toggle() = 0;
    virtual void set_auto_vision(bool on) = 0;
    virtual bool describe_now(WsGetter get_ws_func, LoopGetter get_loop_func) = 0;
    virtual bool is_active() const = 0;
};

class VisionFrameInjector {
public:
    virtual ~VisionFrameInjector() = default;
    virtual void push_frame(const QString& b64_jpeg) = 0;
    virtual void send_camera_start_notify() = 0;
    virtual void send_camera_stop_notify() = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    virtual std::unique_ptr<CameraVisionManager> make_manager() = 0;
    // The preview and control panel for a manager; it emits sig_describe_now().
    virtual QWidget* make_panel(CameraVisionManager* mgr, QWidget* parent = nullptr) = 0;
    virtual std::unique_ptr<VisionFrameInjector> make_injector(WsGetter get_ws_func, LoopGetter get_loop_func) = 0;
};

}  // namespace glimmet

#define GLIMMET_MODULE_IID "zuvo.glimmet.Module/1"
Q_DECLARE_INTERFACE(glimmet::Module, GLIMMET_MODULE_IID)
