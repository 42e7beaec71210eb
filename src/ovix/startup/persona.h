#pragma once
// The two persona prompts.
#include <QString>

namespace ovix {

extern const QString WARM_BUILTIN_PROMPT;
extern const QString FORMAL_BUILTIN_PROMPT;

// Older assistant names become "ZUVO": "KESMAR" first, then "OVIX" (exact, case-sensitive).
QString rename_persona(QString text);

}  // namespace ovix
