// Two processes of one user write the same store at once, each through the store's own code:
// every save either of them acknowledged is in the file when both are done.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "calvast/store.h"
#include "crash_content.h"
#include "dernwick/task_tools.h"
#include "live/conversation_memory.h"
#include "quenlo.h"
#include "sitevault/sitevault.h"
#include "trevix/memory.h"
#include "trevix/module.h"
#include "tuneset/tuneset.h"
#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/temp_home.h"

using zuvo::Json;

namespace {

constexpr int ADDS = 25;  // each; the conversation memory keeps 50 turns

QString item(int who, int i) { return QStringLiteral("w%1 %2").arg(who).arg(i); }

QString home_file(const QString& store) { return crash::store_files(store, QDir::homePath()).front(); }

// One child's adds; true when every one was acknowledged.
bool add_all(const QString& store, int who) {
    const QString home = QDir::homePath();
    crash::OpenStore opened(store, home);
    bool ok = true;
    for (int i = 0; i < ADDS; ++i) {
        const QString it = item(who, i);
        if (store == "settings") {
            tuneset::set_(it, i);
        } else if (store == "memory") {
            opened.memory->add(QStringLiteral("user"), it);
        } else if (store == "tasks") {
            ok = dernwick::task_create(it).startsWith(QStringLiteral("✅ Task created")) && ok;
        } else if (store == "life") {
            ok = trevix::KESMARMemory::add_note(it, QStringLiteral("c")) && ok;
        } else if (store == "quick") {
            ok = opened.quick->handle_quick(QStringLiteral("journal: ") + it)
                     .value_or(QString())
                     .startsWith(QStringLiteral("📔")) &&
                 ok;
        } else if (store == "records") {
            opened.vault->save_project(it, Json{{"n", i}});
        } else {
            calvast::touch_meta(crash::studio_dir(home) + "/site-1", it);
        }
    }
    return ok;
}

// The items the store's file holds.
std::set<std::string> items_in(const QString& store) {
    std::set<std::string> out;
    Json f;
    if (zuvo::read_json_file(home_file(store), f) != zuvo::StoreState::Ok) return out;
    auto texts = [&](const Json& list, const char* key) {
        for (const Json& r : list)
            if (r.is_object() && r.contains(key) && r[key].is_string()) out.insert(r[key].get<std::string>());
    };
    if (store == "settings" || store == "records") {
        for (auto it = f.begin(); it != f.end(); ++it) out.insert(it.key());
    } else if (store == "memory" || store == "quick") {
        texts(f, "text");
    } else if (store == "tasks") {
        texts(f, "title");
    } else if (store == "life") {
        texts(f["notes"], "title");
        std::set<long long> ids;
        for (const Json& n : f["notes"]) ids.insert(n["id"].get<long long>());
        EXPECT_EQ(ids.size(), f["notes"].size()) << "note ids are unique";
    } else {
        for (const Json& e : f["edits"]) out.insert(e.get<std::string>());
    }
    return out;
}

}  // namespace

class TwoWriters : public ::testing::TestWithParam<const char*> {};

TEST_P(TwoWriters, EverySaveBothAcknowledgedIsKept) {
    const QString store = QString::fromLatin1(GetParam());
    zuvo::test::TempHome home;
    if (store == "site") {
        QDir().mkpath(home.path() + "/Studio/site-1");
        calvast::set_studio_dir(home.path() + "/Studio");
    }
    if (store == "records") QDir().mkpath(home.path() + "/.ovix/hexaloom");
    // Both start their adds together.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::fflush(nullptr);
    pid_t kids[2];
    for (int who = 0; who < 2; ++who) {
        kids[who] = ::fork();
        if (kids[who] == 0) {
            ::close(go[1]);
            char c;
            if (::read(go[0], &c, 1) != 1) ::_exit(3);
            ::_exit(add_all(store, who + 1) ? 0 : 1);
        }
    }
    ::close(go[0]);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ::close(go[1]);
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(::waitpid(kid, &status, 0), kid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save was refused";
    }
    const std::set<std::string> held = items_in(store);
    int missing = 0;
    for (int who = 1; who <= 2; ++who)
        for (int i = 0; i < ADDS; ++i) missing += !held.count(zuvo::u8(item(who, i)));
    EXPECT_EQ(missing, 0) << "of " << 2 * ADDS << " acknowledged saves";
    EXPECT_FALSE(QFileInfo::exists(home_file(store) + ".bad"));
}

INSTANTIATE_TEST_SUITE_P(Stores, TwoWriters,
                         ::testing::Values("settings", "memory", "tasks", "life", "quick", "records", "site"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
