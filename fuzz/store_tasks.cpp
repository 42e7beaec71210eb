// The task file as found on disk: loaded, listed, and changed by the task tools.
#include "dernwick/task_tools.h"
#include "dernwick/tasks.h"
#include "fuzz_common.h"
#include "zuvo/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::init();
    fuzz::remove_dir(QStringLiteral("Documents/KESMAR_Data/tasks"));
    fuzz::put_file(dernwick::TASKS_FILE(), data, size);
    const dernwick::TaskLoad load = dernwick::tasks_load_checked();
    QString id = QStringLiteral("a1b2c3d4");
    if (load.ok() && !load.tasks.empty() && load.tasks[0].is_object() && load.tasks[0].contains("id") &&
        load.tasks[0]["id"].is_string())
        id = zuvo::qs(load.tasks[0]["id"].get<std::string>());
    for (const char* status : {"pending", "done"}) (void)dernwick::task_list(QString::fromLatin1(status));
    (void)dernwick::task_list(QStringLiteral("pending"), QStringLiteral("high"));
    (void)dernwick::task_edit(id, QStringLiteral("naya naam"));
    (void)dernwick::task_done(id);
    (void)dernwick::task_delete(id);
    return 0;
}
