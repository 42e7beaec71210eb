#pragma once
// What write number n of each store puts on disk, and where each store lives. Both the writer
// and the test derive it from n alone, so a file can be matched against exact writes.
#include <QString>
#include "zuvo/json.h"

namespace crash {

// The stores under test, by name.
const char* const STORES[] = {"settings", "memory", "tasks", "life", "atomic"};

// The file of a store under `home`.
QString store_file(const QString& store, const QString& home);

// The part of the file that write n sets (n >= 1); a null Json for n == 0 (nothing written).
zuvo::Json content(const QString& store, long n);

// The part of a parsed file that content() describes; a discarded Json when it has none.
zuvo::Json written_part(const QString& store, const zuvo::Json& file);

// Writes write after write (from the one after what the file holds) and reports "done N\n"
// on `fd` after each; returns only when `fd` is gone.
void write_forever(const QString& store, int fd);

// The settings file holds this key from before the first write; every write must keep it.
const char* const KEPT_KEY = "voice";

}  // namespace crash
