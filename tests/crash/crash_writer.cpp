// The child's side: writes one store over and over through the store's own code until killed.
#include <QDir>
#include <QString>
#include <fcntl.h>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <unistd.h>

#include "calvast/store.h"
#include "crash_content.h"
#include "dernwick/memory.h"
#include "dernwick/tasks.h"
#include "holtern.h"
#include "live/conversation_memory.h"
#include "quenlo.h"
#include "sitekeeper/sitekeeper.h"
#include "sitevault/sitevault.h"
#include "trevix/memory.h"
#include "trevix/module.h"
#include "tuneset/tuneset.h"
#include "vizmorn/face.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace crash {

using zuvo::Json;

OpenStore::OpenStore(const QString& store, const QString& home) {
    if (store == "memory") memory = std::make_unique<ovix::ConversationMemory>();
    if (store == "life") {
        trevix::set_root(home);
        trevix::KESMARMemory::load();
    }
    if (store == "quick") quick = std::make_unique<quenlo::Quick>();
    if (store == "records") vault = std::make_unique<sitevault::Sitevault>(store_files(store, home).front());
}

OpenStore::~OpenStore() = default;

void write_forever(const QString& store, int fd) {
    // The stores' console lines would drown the test's own.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);

    const QString home = QDir::homePath();
    const QStringList files = store_files(store, home);
    // Goes on from the write the last part holds whole; the parts before it may be one ahead.
    const long start = number_in(store, int(files.size()) - 1, files.back());

    OpenStore opened(store, home);
    if (store == "sqlite") {
        // The module's start: folders, then the tables where missing.
        dernwick::ensure_data_dirs();
        dernwick::_init_db();
    }
    const sitekeeper::Sitekeeper keeper(projects_dir(home));

    for (long n = start + 1;; ++n) {
        under_way = n;
        if (store == "settings") {
            tuneset::set_("rec", content(store, n));
        } else if (store == "memory") {
            const Json c = content(store, n);
            const Json& last = c.back();
            opened.memory->add(zuvo::qs(last["role"].get<std::string>()), zuvo::qs(last["text"].get<std::string>()));
        } else if (store == "life") {
            trevix::KESMARMemory::add_conversation("user", zuvo::qs(content(store, n).back().get<std::string>()));
        } else if (store == "tasks") {
            dernwick::_tasks_save(content(store, n));
        } else if (store == "sqlite") {
            // A message, a code snippet and a fact, each its own transaction; a part the killed
            // writer already finished is not written twice.
            if (number_in(store, 0, files[0]) < n) dernwick::memory_save(message_role(n), zuvo::qs(message_text(n)));
            if (number_in(store, 1, files[1]) < n)
                dernwick::memory_save_code(QStringLiteral("python"), QStringLiteral("script_%1.py").arg(n), zuvo::qs(pad(n)),
                                           QStringLiteral("step %1").arg(n));
            dernwick::memory_save_fact(zuvo::qs(fact_key(n)), zuvo::qs(fact_value(n)));
        } else if (store == "quick") {
            opened.quick->_save(QStringLiteral("journal"), content(store, n));
        } else if (store == "apps") {
            holtern::build_index();
        } else if (store == "records") {
            opened.vault->save_project(QStringLiteral("site"), content(store, n));
        } else if (store == "site") {
            calvast::touch_meta(studio_dir(home) + "/site-1", QStringLiteral("edit %1").arg(n));
        } else if (store == "pages") {
            keeper.write_files(QStringLiteral("site"),
                               {{QStringLiteral("index.html"), page_text(0, n)}, {QStringLiteral("css/style.css"), page_text(1, n)}});
        } else if (store == "face") {
            // The enrolment's face and per-user lock, then the machine's lock.
            vizmorn::_save_user_face(face_image(n), QString::fromLatin1(FACE_USER), files[0], files[1]);
            vizmorn::_save_device_lock(vizmorn::_get_device_fingerprint());
        } else {
            const std::string text = zuvo::json_dumps(content(store, n));
            zuvo::write_file_atomic(files[0], QByteArray(text.data(), int(text.size())));
        }
        const std::string line = "done " + std::to_string(n) + "\n";
        if (::write(fd, line.data(), line.size()) < 0) return;
    }
}

}  // namespace crash
