// trigmore: the assistant in hotkey mode (sign-in, face check, then Ctrl+Alt+A and Ctrl+Alt+B).
#include <exception>

#include "trigmore/controller.h"
#include "zuvo/log.h"

int main(int argc, char** argv) {
    try {
        return trigmore::main_hotkey(argc, argv);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[ERROR]"), zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        return 1;
    }
}
