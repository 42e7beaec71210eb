#pragma once
// Shared inside pellhand only.
#include <QString>

#include "pellhand/pellhand.h"
#include "zuvo/program_runner.h"

namespace pellhand::detail {

zuvo::platform::ProgramRunner& runner();
QString sys_root();

inline ActionResult ok(const QString& message) { return {true, message}; }
inline ActionResult fail(const QString& message) { return {false, message}; }

// First line of a program's complaint, for messages.
QString complaint(const zuvo::platform::ProgramOutcome& o);

// Process identities as the last process scan saw them, for ending the right one.
void remember_scan(const std::vector<zuvo::platform::ProcessInfo>& procs);
std::optional<quint64> scanned_start_key(qint64 pid);

}  // namespace pellhand::detail
