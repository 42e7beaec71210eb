#pragma once
// A picture a tool saves (a photo, a screenshot, a rendered page), written whole like every
// file a tool makes (zuvo/output_file.h).
#include <QImage>
#include <QString>

namespace zuvo::platform {

// Encodes `image` (format: "PNG", "JPEG", ...; empty: by the path's suffix) and writes it whole at
// `path`. False leaves what was there as it was and sets *error.
bool save_image_file(const QImage& image, const QString& path, const char* format = nullptr, int quality = -1,
                     QString* error = nullptr);

}  // namespace zuvo::platform
