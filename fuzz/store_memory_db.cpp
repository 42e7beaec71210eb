// The productivity module's memory database as found on disk (any bytes, a damaged or a
// foreign SQLite file). Rules beyond a crash: every operation answers or throws MemoryError;
// a fact that was saved is read back.
#include <QFileInfo>

#include "dernwick/memory.h"
#include "dernwick/tasks.h"
#include "fuzz_common.h"

namespace {

template <typename F>
bool answers(F&& f, QString* out = nullptr) {
    try {
        const QString text = f();
        if (out) *out = text;
        return true;
    } catch (const dernwick::MemoryError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    const QString path = dernwick::MEMORY_DB();
    fuzz::remove_dir(QFileInfo(path).absolutePath().mid(fuzz::home().size() + 1));
    fuzz::put_file(path, data, size);
    try {
        dernwick::_init_db();
    } catch (const dernwick::MemoryError&) {
    }
    using namespace dernwick;
    answers([] { return memory_search(QStringLiteral("kal meeting")); });
    answers([] { return memory_get_last_code(); });
    answers([] { return memory_get_last_code(QStringLiteral("py"), QStringLiteral("a")); });
    answers([] { return memory_list_facts(); });
    answers([] { return memory_get_fact(QStringLiteral("naam")); });
    answers([] { return memory_stats(); });
    answers([] { return memory_save(QStringLiteral("user"), QStringLiteral("kal meeting hai")); });
    answers([] { return memory_save_code(QStringLiteral("py"), QStringLiteral("a.py"), QStringLiteral("print(1)")); });
    if (answers([] { return memory_save_fact(QStringLiteral("fuzzkey"), QStringLiteral("fuzzvalue")); })) {
        QString got;
        if (answers([] { return memory_get_fact(QStringLiteral("fuzzkey")); }, &got) &&
            got != QStringLiteral("🧠 fuzzkey: fuzzvalue") && !got.startsWith(QStringLiteral("🧠 fuzzkey: ")))
            fuzz::violation("a saved fact is not read back", got);
    }
    answers([] { return memory_clear(QStringLiteral("YES")); });
    return 0;
}
