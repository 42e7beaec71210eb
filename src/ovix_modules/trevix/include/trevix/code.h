#pragma once
// Code checker and runner: dangerous-pattern screen, Python error hints, script runs.
#include <QString>
#include <utility>
#include <vector>

#include "zuvo/json.h"

namespace trevix {

using zuvo::Json;

class ErrorDetector {
public:
    ErrorDetector() = delete;
    static const std::vector<QString>& DANGEROUS();
    static const std::vector<std::pair<QString, QString>>& FIXES();
    static std::pair<bool, QString> check_safe(const QString& cmd);
    // error_type, message, line (null when none), fix.
    static Json analyze(const QString& error_text);
    // `timeout` as Python int() takes it (numbers truncated, booleans 1 or 0); others throw.
    static Json run_code(const QString& code, const Json& timeout = 30);
    // The interpreter: $ZUVO_PYTHON, else python3 on the search path.
    static QString python();
};

}  // namespace trevix
