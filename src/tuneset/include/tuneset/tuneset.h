#pragma once
// Preferences: the shared settings file ~/.ovix/config.json and the stored model key.
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include "zuvo/json.h"

namespace tuneset {

using zuvo::Json;

// The one credential name under which the model key is kept.
extern const char* const KEY_TARGET;

QString _path();   // creates ~/.ovix when missing
Json _read();      // the settings object; empty when missing, unreadable or not an object
// The process-wide lock every writer of the settings file holds from read to write.
QRecursiveMutex& _lock();
// Held by every writer of the settings file from its read to its write: _lock() for this
// process's threads, then the file's store lock ("config.json.lock") for the user's other
// processes, so two processes setting different keys both keep theirs. Recursive.
class WriteLock {
public:
    WriteLock();
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
};
// Writes the whole object in the file's written form. Call with a WriteLock held. Throws on
// failure; content that is not a settings object is kept aside first, never overwritten.
void _write(const Json& settings);
// The file's written form: two-blank indent, ASCII with \u escapes, no final line break.
std::string _written_form(const Json& settings);

Json get(const QString& key, const Json& def = nullptr);
void set_(const QString& key, const Json& value);       // never throws; logs "[PREFS] save ..."
void remove_(const QStringList& keys);                  // throws on failure
int clamp(const Json& v, int low, int high);

QString read_stored_key();                  // empty when none or unreadable
// The same; `problem` gets why the store could not be read (locked, absent), "" when it answered.
QString read_stored_key(QString* problem);
void write_stored_key(const QString& key);  // throws zuvo::platform::CredentialError

}  // namespace tuneset
