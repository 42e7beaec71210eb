// The child's side: writes one store over and over through the store's own code until killed.
#include <QDir>
#include <QString>
#include <memory>
#include <string>
#include <unistd.h>

#include "crash_content.h"
#include "dernwick/tasks.h"
#include "live/conversation_memory.h"
#include "trevix/memory.h"
#include "trevix/module.h"
#include "tuneset/tuneset.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace crash {

using zuvo::Json;

namespace {

// The number of the write the file holds now: the writer goes on from there.
long current_number(const QString& store, const Json& file) {
    const Json part = written_part(store, file);
    if (store == "life") {
        if (!part.is_array() || part.empty()) return 0;
        return std::stol(part.back().get<std::string>().substr(5));
    }
    if (store == "memory" || store == "tasks") {
        if (!part.is_array() || part.empty()) return 0;
        const Json& rec = store == "memory" ? part.back() : part.front();
        const std::string s = store == "memory" ? rec["text"].get<std::string>().substr(5) : rec["id"].get<std::string>();
        return std::stol(s);
    }
    return part.is_object() && part.contains("n") ? part["n"].get<long>() : 0;
}

}  // namespace

void write_forever(const QString& store, int fd) {
    const QString file = store_file(store, QDir::homePath());
    Json now;
    const long start = zuvo::read_json_file(file, now) == zuvo::StoreState::Ok ? current_number(store, now) : 0;
    std::unique_ptr<ovix::ConversationMemory> memory;
    if (store == "memory") memory = std::make_unique<ovix::ConversationMemory>();
    if (store == "life") {
        trevix::set_root(QDir::homePath());
        trevix::KESMARMemory::load();
    }
    for (long n = start + 1;; ++n) {
        const Json c = content(store, n);
        if (store == "settings") {
            tuneset::set_("rec", c);
        } else if (store == "memory") {
            const Json& last = c.back();
            memory->add(zuvo::qs(last["role"].get<std::string>()), zuvo::qs(last["text"].get<std::string>()));
        } else if (store == "life") {
            trevix::KESMARMemory::add_conversation("user", zuvo::qs(c.back().get<std::string>()));
        } else if (store == "tasks") {
            dernwick::_tasks_save(c);
        } else {
            const std::string text = zuvo::json_dumps(c);
            zuvo::write_file_atomic(file, QByteArray(text.data(), int(text.size())));
        }
        const std::string line = "done " + std::to_string(n) + "\n";
        if (::write(fd, line.data(), line.size()) < 0) return;
    }
}

}  // namespace crash
