#pragma once
// What camera vision takes from OpenCV, in a library of its own (libglimmet_cv) that camera
// vision opens with its first frame, so that the assistant's start maps no OpenCV for it.
#include <QByteArray>
#include <QImage>

#include "zuvo/camera.h"

namespace glimmet::cv_ops {

using Frame = zuvo::platform::CameraFrame;

struct Ops {
    int version;
    // The frame as a JPEG of `quality`; false when the encoder failed.
    bool (*encode_jpeg)(const Frame& frame, int quality, QByteArray& out);
    // The frame scaled to w x h by pixel-area averaging, packed BGR.
    QByteArray (*shrunk_bgr)(const Frame& frame, int w, int h);
    // The preview: the frame scaled to w x h (bilinear; as is at its own size), mirrored when
    // asked, RGB888.
    QImage (*preview)(const Frame& frame, int w, int h, bool mirror);
};

constexpr int OPS_VERSION = 1;

// The library's entries, loaded on the first call; throws when it cannot be loaded.
const Ops& ops();

}  // namespace glimmet::cv_ops

// The one symbol of libglimmet_cv.
extern "C" const glimmet::cv_ops::Ops* glimmet_cv_ops();
