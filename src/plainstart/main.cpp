// plainstart: the assistant in plain mode (also the program started at login).
#include <exception>

#include "plainstart/controller.h"
#include "zuvo/log.h"

int main(int argc, char** argv) {
    try {
        return plainstart::main_plain(argc, argv);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[ERROR]"), zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        return 1;
    }
}
