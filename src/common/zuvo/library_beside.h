#pragma once
// Libraries a deliverable opens on first use instead of linking, so that a start which never
// needs their third-party code maps none of it: they sit beside the library that opens them.
#include <QString>
#include <stdexcept>

#include "zuvo/text.h"

namespace zuvo {

// The folder of the loaded library (or program) that holds `address`; empty when unknown.
QString library_folder(const void* address);

// The folder of the program's own libraries (zuvo_common and zuvo_platform lie there), also for
// a plugin that a modules folder of its own holds.
QString libraries_folder();

// The entry `symbol` of the system library `name` of major version `version` ("portaudio", 2 for
// libportaudio.so.2), found where the loader finds the libraries a program links. Loaded on the
// first call and kept; the entries of the libraries it depends on are found in it too. Null with
// the reason in `why` when it cannot be loaded or lacks the entry.
void* system_library_entry(const QString& name, int version, const char* symbol, QString* why = nullptr);

// The entry `symbol` of the library `name` ("libfoo", no suffix) in `folder`. The library is
// loaded on the first call and kept for the life of the process; null with the reason in `why`
// when it cannot be loaded or lacks the entry.
void* library_entry_in(const QString& folder, const QString& name, const char* symbol, QString* why = nullptr);

// The same in the folder of the library that holds `address`.
void* library_entry_beside(const void* address, const QString& name, const char* symbol, QString* why = nullptr);

// The operations table that the entry `symbol` of library `name` in `folder` returns, checked
// against `version`; throws when the library cannot be loaded or is of another version.
template <class Ops>
const Ops& library_ops_in(const QString& folder, const QString& name, const char* symbol, int version) {
    QString why;
    using Entry = const Ops* (*)();
    const auto entry = reinterpret_cast<Entry>(library_entry_in(folder, name, symbol, &why));
    if (!entry) throw std::runtime_error(zuvo::u8(name) + " not loaded: " + zuvo::u8(why));
    const Ops* o = entry();
    if (!o || o->version != version) throw std::runtime_error(zuvo::u8(name) + " of another version");
    return *o;
}

template <class Ops>
const Ops& library_ops_beside(const void* address, const QString& name, const char* symbol, int version) {
    return library_ops_in<Ops>(library_folder(address), name, symbol, version);
}

}  // namespace zuvo
