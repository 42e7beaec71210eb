#pragma once
// What the splash takes from OpenCV, in a library of its own (libdawnsheet_cv) that the splash
// opens only when it has to make its frosted panels (not when they are kept in the cache).
#include <QImage>
#include <QRectF>
#include <string>

namespace dawnsheet::cv_ops {

struct Ops {
    int version;
    // The frosted panel for `rect` of the RGB888 background: blurred with a 30-pixel margin
    // (black beyond the picture) and tinted, RGB888. Null with OpenCV's message in `error` when
    // it failed.
    QImage (*frost)(const QImage& rgb888, const QRectF& rect, std::string* error);
};

constexpr int OPS_VERSION = 1;

// The library's entries, loaded on the first call; throws when it cannot be loaded.
const Ops& ops();

}  // namespace dawnsheet::cv_ops

// The one symbol of libdawnsheet_cv.
extern "C" const dawnsheet::cv_ops::Ops* dawnsheet_cv_ops();
