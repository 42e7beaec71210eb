// lurkhold: the assistant as a background daemon behind Win+Shift+A.
#include <exception>

#include "lurkhold/daemon.h"
#include "zuvo/log.h"

int main(int argc, char** argv) {
    try {
        return lurkhold::main_daemon(argc, argv);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[KESMAR]"), zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        return 1;
    }
}
