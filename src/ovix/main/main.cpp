// The main module run directly.
#include <exception>

#include "startup/direct_start.h"
#include "zuvo/log.h"

int main(int argc, char** argv) {
    try {
        return ovix::direct_start(argc, argv);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[ZUVO]"), zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        return 1;
    }
}
