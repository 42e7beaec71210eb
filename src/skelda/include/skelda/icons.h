#pragma once
// The line-icon registry, drawn through Qt Svg into cached double-density pixmaps.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace skelda {

// Icon names in registry order.
QStringList icon_names();
bool has_icon(const QString& name);
// The icon's SVG body (the children of the root element); throws std::out_of_range if unknown.
const QString& icon_markup(const QString& name);
// The whole SVG document rendered for one icon.
QString icon_document(const QString& name, const QString& color, double stroke);

// `size` × `size` logical pixels at device-pixel ratio 2, cached by the four arguments as
// given; the same arguments give the very same pixmap. A picture made at an earlier start and
// kept (keep_icons()) is read back instead of drawn again. Throws std::out_of_range for an
// unknown name (nothing is cached then). GUI thread only.
const QPixmap& svg_pixmap(const QString& name, const QString& color = QStringLiteral("#FFFFFF"),
                          int size = 22, double stroke = 1.7);
// The same picture made anew and not cached, for a caller that keeps it only for a while.
QPixmap svg_render(const QString& name, const QString& color, int size, double stroke);
QIcon svg_icon(const QString& name, const QString& color = QStringLiteral("#FFFFFF"), int size = 22,
               double stroke = 1.7);

// Writes the pictures svg_pixmap() has made, with those kept before, to the user's cache folder
// (~/.cache/zuvo/icons, one file for this registry and Qt), when it lacks some of them; true
// when the file is up to date.
bool keep_icons();

// Number of cached pixmaps (for tests and diagnostics).
int _pix_cache_size();
// Number of pictures svg_pixmap() has drawn (not read back from the kept file).
int _icons_drawn();
// Forgets every cached picture and the kept file as read, as a new process would start (tests
// only: pixmaps svg_pixmap() returned go with it).
void _forget_icons();

}  // namespace skelda
