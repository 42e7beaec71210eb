#include "glimmet/injector.h"

#include "glimmet/live_send.h"

namespace glimmet::vision {

const char* const CAMERA_ON_NOTICE =
    "User ne camera vision ON kar di hai. Ab tum camera se real-time frames dekh sakti ho. Khushi se respond karo: "
    "'Main ab tumhari camera se dekh sakti hoon!' Har frame mein jo bhi dikh raha ho usse describe karo — objects, "
    "text, logo, chehra, environment, colors sab batao.";
const char* const CAMERA_OFF_NOTICE = "Camera band ho gayi. Normal conversation mode mein aao.";

namespace {
const QString INJECTOR_TAG = QStringLiteral("[VisionInjector]");
const QString PREFIX = QStringLiteral("Error: ");
}  // namespace

VisionFrameInjector::VisionFrameInjector(WsGetter get_ws_func, LoopGetter get_loop_func)
    : get_ws_(std::move(get_ws_func)), get_loop_(std::move(get_loop_func)) {}

bool VisionFrameInjector::_session(QObject*& ws, QObject*& loop) const {
    return session_pair(get_ws_, get_loop_, ws, loop, INJECTOR_TAG, PREFIX);
}

void VisionFrameInjector::push_frame(const QString& b64_jpeg) {
    QObject *ws = nullptr, *loop = nullptr;
    if (!_session(ws, loop)) return;
    post_binary(ws, loop, {encode_message(video_message(b64_jpeg))}, 0, INJECTOR_TAG, PREFIX);
}

void VisionFrameInjector::send_camera_start_notify() {
    QObject *ws = nullptr, *loop = nullptr;
    if (!_session(ws, loop)) return;
    post_binary(ws, loop, {encode_message(user_turn_message(QString::fromUtf8(CAMERA_ON_NOTICE)))}, 0, INJECTOR_TAG, PREFIX);
}

void VisionFrameInjector::send_camera_stop_notify() {
    QObject *ws = nullptr, *loop = nullptr;
    if (!_session(ws, loop)) return;
    post_binary(ws, loop, {encode_message(user_turn_message(QString::fromUtf8(CAMERA_OFF_NOTICE)))}, 0, INJECTOR_TAG, PREFIX);
}

}  // namespace glimmet::vision
