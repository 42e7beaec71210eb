#pragma once
// Libraries a deliverable opens on first use instead of linking, so that a start which never
// needs their third-party code maps none of it: they sit beside the library that opens them.
#include <QString>

namespace zuvo::platform {

// The folder of the loaded library (or program) that holds `address`; empty when unknown.
QString library_folder(const void* address);

// The entry `symbol` of the library `name` ("libfoo", no suffix) in the folder of the library
// that holds `address`. The library is loaded on the first call and kept for the life of the
// process; null with the reason in `why` when it cannot be loaded or lacks the entry.
void* library_entry_beside(const void* address, const QString& name, const char* symbol, QString* why = nullptr);

}  // namespace zuvo::platform
