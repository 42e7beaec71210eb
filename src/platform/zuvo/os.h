#pragma once
// Which operating system this is, as one settable query: code that takes a Windows road or
// another asks here, so tests can walk every road on one machine.
#include <QString>

namespace zuvo::platform {

// "Windows", "Linux" or "Darwin" from the build (another system answers its own name);
// a test may install another answer.
QString os_name();
// Installs `name` as the answer; an empty name restores the build's.
void set_os_name(const QString& name);

inline bool is_windows() { return os_name() == QLatin1String("Windows"); }
inline bool is_mac() { return os_name() == QLatin1String("Darwin"); }
inline bool is_linux() { return os_name() == QLatin1String("Linux"); }

}  // namespace zuvo::platform
