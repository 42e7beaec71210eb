#pragma once
// OpenCV's image codecs from a library of their own (libzuvo_image_codecs beside zuvo_platform),
// opened on first use: OpenCV's codec module maps a large tree of image and geodata libraries
// that a program should not pay for before it encodes or reads an image. The typed calls are in
// zuvo/cv_codecs.h, for code that already uses OpenCV.
#include <QString>

namespace zuvo::platform {

// The entry point `name` of the codec library; nullptr, with `why` set when given, when the
// library cannot be opened or lacks it.
void* image_codecs_symbol(const char* name, QString* why = nullptr);

}  // namespace zuvo::platform
