#pragma once
#include "zuvo_test/print.h"
#include <QIcon>
#include <QImage>
#include <QString>
#include <ostream>

#include "skelda/icons.h"

namespace skelda_test {

// An icon's picture, for comparing two icons by what they show.
inline QImage icon_image(const QIcon& icon) {
    return icon.pixmap(QSize(36, 36)).toImage().convertToFormat(QImage::Format_ARGB32);
}

inline bool same_icon(const QIcon& icon, const QString& name, const QString& color, int size, double stroke) {
    return icon_image(icon) == icon_image(QIcon(skelda::svg_pixmap(name, color, size, stroke)));
}

}  // namespace skelda_test

