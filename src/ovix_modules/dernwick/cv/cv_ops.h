#pragma once
// What the OCR passes take from OpenCV, in a library of their own (libdernwick_cv) that dernwick
// opens on first use, so that the assistant's start maps no OpenCV for them.
#include <QImage>

namespace dernwick::cv_ops {

struct Ops {
    int version;
    // The second and third OCR passes' pictures (see _ocr_pass2_image, _ocr_pass3_image).
    QImage (*pass2)(const QImage& image);
    QImage (*pass3)(const QImage& image);
};

constexpr int OPS_VERSION = 1;

// The library's entries, loaded on the first call; throws when it cannot be loaded.
const Ops& ops();

}  // namespace dernwick::cv_ops

// The one symbol of libdernwick_cv.
extern "C" const dernwick::cv_ops::Ops* dernwick_cv_ops();
