#pragma once

namespace ovix {

// Runs before the application object exists: the studio's web views need shared GL contexts
// (made when the first one is opened), or, where OpenGL would be software anyway, raster
// windows and the software scene graph (no GL at all); and Chromium will not start as root
// with its sandbox on (CI and containers run as root).
void prepare_web_views();

}  // namespace ovix
