#pragma once
// Console logging: one UTF-8 line per event with a bracketed tag; no files, no levels.
#include <QString>
#include <functional>

namespace zuvo {

// Writes "<tag> <text>" and flushes. Known secrets and key=... pairs are scrubbed first.
void log_line(const QString& tag, const QString& text);

// Removes secrets from text that came from a library, a peer or an error: key=..., tokens,
// passwords, bearer values, API-key shaped words and every value registered below.
QString scrub_secrets(const QString& text);
// Values that must never be printed (the model key once it is known).
void register_secret(const QString& value);

// Tests observe every logged line here (called after scrubbing, before printing).
using LogSink = std::function<void(const QString& line)>;
void set_log_sink(LogSink sink);

}  // namespace zuvo
