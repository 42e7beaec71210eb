#pragma once
// Small text forms shared by the task tools and the exports.
#include <QString>

#include "zuvo/text.h"

namespace dernwick {

// First character upper case, the rest lower case.
inline QString capitalize(const QString& text) {
    if (text.isEmpty()) return text;
    const QString first = zuvo::cut_chars(text, 1);
    return first.toUpper() + text.mid(first.size()).toLower();
}

}  // namespace dernwick
