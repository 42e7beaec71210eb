#pragma once
// The base tools: saving code the model wrote, and the local date and time.
#include <QDate>
#include <QSet>
#include <QString>
#include <QTime>

#include "zuvo/json.h"

namespace tools {

zuvo::Json base_declarations();
QSet<QString> base_names();

// Runs one base tool on the calling thread; returns its result text. Throws on a failure
// the caller should report ("❌ " + text).
QString run_tool(const QString& name, const zuvo::Json& args);
// True for a tool that only reads the clock: it runs on the caller's thread, no pool in between.
bool runs_inline(const QString& name);

// Where write_code saves: ~/Documents/ZUVO_Code.
QString code_folder();
// A plain file name inside the code folder: path parts and unsafe characters removed.
QString safe_file_name(const QString& requested, const QString& language);
QString datetime_text(const QDate& date, const QTime& time);

}  // namespace tools
