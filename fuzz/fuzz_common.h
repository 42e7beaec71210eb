#pragma once
// What every fuzz target shares: a Qt application and a HOME of its own for the whole run.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Once per process: the application, a fresh temporary HOME and a fake credential store.
void init();
QString home();
// Replaces the file (creating folders) with the input bytes.
void put_file(const QString& path, const uint8_t* data, size_t size);
inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}
// Removes a folder under HOME with everything in it.
void remove_dir(const QString& relative);
// Runs what the input queued on the event loop (zero-delay timers, queued calls, deletes).
void drain_events();

}  // namespace fuzz
