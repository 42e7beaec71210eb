#pragma once
// The formal persona's system prompt (Devanagari Hindi).
#include <QString>

namespace plaincue {

extern const QString PLAINCUE;

}  // namespace plaincue
