#pragma once
#include <cstddef>
// The face subsystem's second cloud module: a start-up line, no handle.
namespace skyledger {
// Prints "[CloudDB] Vizmorn cloud database initialized" and returns null.
std::nullptr_t get_cloud_db();
}  // namespace skyledger
