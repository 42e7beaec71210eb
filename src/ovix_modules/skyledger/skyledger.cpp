#include "skyledger/skyledger.h"

#include <QString>
#include <cstddef>

#include "zuvo/log.h"

namespace skyledger {

std::nullptr_t get_cloud_db() {
    zuvo::log_line(QString(), QStringLiteral("[CloudDB] Vizmorn cloud database initialized"));
    return nullptr;
}

}  // namespace skyledger
