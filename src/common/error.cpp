#include "zuvo/error.h"

#include "zuvo/log.h"

namespace zuvo {

QString describe_exception(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return scrub_secrets(QString::fromUtf8(ex.what()));
    } catch (...) {
        // anything else has no text of its own
    }
    return QStringLiteral("unknown error");
}

}  // namespace zuvo
