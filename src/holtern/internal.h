#pragma once
// Shared inside holtern: console lines, named background threads, the shell opener.
#include <QString>
#include <functional>

#include "zuvo/window_system.h"

namespace holtern::detail {

void say(const QString& text);  // "[Apps] " + text
// A detached background thread with the given system name; whatever it throws is dropped.
void start_named_thread(const char* name, std::function<void()> job);
// Opens an address with the shell's default action; throws std::runtime_error on failure.
void shell_open(const QString& address);
// The text of a failure for messages.
QString what(const std::exception& e);
// The window in front; 0 when there is none.
zuvo::platform::WindowId foreground();

}  // namespace holtern::detail
