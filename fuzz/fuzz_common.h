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

// Keeps the code under test away from this machine: in a mount namespace of its own every file
// system becomes read-only except a fresh tmpfs at HOME (and TMPDIR inside it) and the folders
// of argv that the fuzzer writes (its corpus and artifact folders under build-fuzz/); with
// `no_network` the process also gets an empty network namespace. Call from
// LLVMFuzzerInitialize, after init(). False, with nothing changed, where the system refuses.
bool confine(int argc, char** argv, bool no_network);
bool confined();

// Every URL the code asks the desktop to open is recorded here instead (no browser, no
// xdg-open); the count of them so far.
void capture_url_opening();
int urls_opened();

// Set by the plain replay program (a build without libFuzzer): the corpus is fed once, and rules
// about elapsed time, which only a fuzzing run on a quiet machine can hold, are not applied.
void set_replaying();
bool replaying();
// The target cannot run on this machine (no mount namespace, say): the message, then exit. A
// replay exits with 77, which the test runner counts as skipped.
[[noreturn]] void cannot_run(const char* why);

// Aborts with the message on standard error: the rule of a target was broken.
[[noreturn]] void violation(const char* what, const QString& detail = QString());

}  // namespace fuzz
