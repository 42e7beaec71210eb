#pragma once
// Puts camera frames and the camera on/off notices straight onto the live session's socket.
#include <QString>

#include "glimmet_api.h"

namespace glimmet::vision {

extern const char* const CAMERA_ON_NOTICE;
extern const char* const CAMERA_OFF_NOTICE;

class VisionFrameInjector : public glimmet::VisionFrameInjector {
public:
    VisionFrameInjector(WsGetter get_ws_func, LoopGetter get_loop_func);

    void push_frame(const QString& b64_jpeg) override;
    void send_camera_start_notify() override;
    void send_camera_stop_notify() override;

private:
    bool _session(QObject*& ws, QObject*& loop) const;

    WsGetter get_ws_;
    LoopGetter get_loop_;
};

}  // namespace glimmet::vision
