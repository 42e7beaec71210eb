#pragma once
// The key-name table of synthetic input: names to X keysyms (the values are the same numbers
// on every X server). Internal to the platform layer.
#include <QString>
#include <optional>

namespace zuvo::platform::keys {

// The keysym of a key name, or none for a name the table does not know.
std::optional<unsigned long> keysym(const QString& name);
// The keysym that types one code point ("\n" is Return, "\t" Tab).
unsigned long keysym_of_char(uint code_point);

}  // namespace zuvo::platform::keys
