// Where clang's libFuzzer is absent: each target is a plain program that feeds every file named
// on its command line (a folder: its files, in name order) to the target once.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

QStringList inputs(int argc, char** argv) {
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            const QDir dir(path);
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) files << dir.filePath(name);
        } else {
            files << path;
        }
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    fuzz::set_replaying();
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    const QStringList files = inputs(argc, argv);
    if (files.isEmpty()) {
        std::fprintf(stderr, "[fuzz] no inputs: name corpus files or folders\n");
        return 2;
    }
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "[fuzz] cannot read %s\n", qPrintable(path));
            return 2;
        }
        // A copy of its own, as libFuzzer gives: reads past the end are caught under ASan.
        const QByteArray bytes = f.readAll();
        std::vector<uint8_t> input(bytes.begin(), bytes.end());
        std::fprintf(stderr, "[fuzz] %s (%zu bytes)\n", qPrintable(QFileInfo(path).fileName()), input.size());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::fprintf(stderr, "[fuzz] %lld inputs replayed\n", static_cast<long long>(files.size()));
    return 0;
}
