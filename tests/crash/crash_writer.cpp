// Writes one store over and over until killed. Each write is whole: a counter and a payload
// derived from it, so a reader can tell a complete write from a mix of two.
#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "tuneset/tuneset.h"
#include "zuvo/files.h"
#include "zuvo/json.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString store = QString::fromUtf8(argv[1]);
    const QString target = argc > 2 ? QString::fromUtf8(argv[2]) : QString();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // Go on counting from what the file holds, so consecutive children never repeat a counter.
    long start = 0;
    zuvo::Json current;
    const QString file = store == "settings" ? tuneset::_path() : target;
    if (zuvo::read_json_file(file, current) == zuvo::StoreState::Ok && current.is_object()) {
        if (current.contains("n")) start = current["n"].get<long>();
        if (current.contains("tick")) start = current["tick"].get<long>();
    }
    for (long n = start + 1;; ++n) {
        const std::string pad(size_t(2000 + (n % 97) * 50), char('a' + n % 26));
        if (store == "settings") {
            tuneset::set_("tick", n);  // a second key, rewritten around the record
            tuneset::set_("rec", zuvo::Json{{"n", n}, {"pad", pad + std::to_string(n)}});
        } else if (store == "atomic") {
            zuvo::Json j = {{"n", n}, {"pad", pad + std::to_string(n)}};
            const std::string text = zuvo::json_dumps(j);
            zuvo::write_file_atomic(target, QByteArray(text.data(), int(text.size())));
        } else {
            return 2;
        }
    }
}
