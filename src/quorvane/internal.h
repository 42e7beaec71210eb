#pragma once
// Shared pieces inside the module.
#include <QString>

namespace quorvane {

void reset_location_state();
// Kind text of a path's final name: from its last dot, lower-cased; empty without one, or
// when that dot is the first or last character.
QString kind_text(const QString& path);
// The final name of a path (no trailing separators).
QString final_name(const QString& path);
// The folder part of a path ("" for a bare name).
QString folder_part(const QString& path);

}  // namespace quorvane
