#include "zuvo/image_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include "zuvo/output_file.h"

namespace zuvo::platform {

bool save_image_file(const QImage& image, const QString& path, const char* format, int quality, QString* error) {
    const QByteArray kind = format && *format ? QByteArray(format) : QFileInfo(path).suffix().toLower().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kind);
    if (quality >= 0) writer.setQuality(quality);
    if (image.isNull() || !writer.write(image)) {
        if (error) *error = QStringLiteral("the image could not be encoded: ") + (image.isNull() ? QStringLiteral("no image") : writer.errorString());
        return false;
    }
    return write_output_file(path, bytes, error);
}

}  // namespace zuvo::platform
