// keyring_probe read | write KEY: one call of the stored-key store in a process of its own,
// with no application object, as the program's load makes it.
//   read   prints "key=<stored key>" and "problem=<why the store could not be read>"
//   write  stores KEY; exit status 1 and the failure on standard error when refused
#include <cstdio>
#include <cstring>
#include <exception>

#include "tuneset/tuneset.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "read") == 0) {
        QString problem;
        const QString key = tuneset::read_stored_key(&problem);
        std::printf("key=%s\nproblem=%s\n", key.toUtf8().constData(), problem.toUtf8().constData());
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
        try {
            tuneset::write_stored_key(QString::fromUtf8(argv[2]));
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "usage: keyring_probe read | write KEY\n");
    return 2;
}
