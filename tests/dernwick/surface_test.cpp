// The tool surface: the declarations the model gets, the binding of its arguments, the
// dispatcher's threads and failures, and the module's start-up and init_advanced.
#include <QDir>
#include <QFile>
#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

#include "dernwick/memory.h"
#include "dernwick/module.h"
#include "dernwick/surface.h"
#include "fixture.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/held_job.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

using namespace dernwick;

namespace {

QByteArray golden() {
    QFile f(QStringLiteral(DERNWICK_GOLDEN_DIR "/advanced_tool_declarations.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return f.readAll();
}

QStringList declared_names() {
    QStringList out;
    for (const Json& d : ADVANCED_TOOL_DECLARATIONS()) out << zuvo::qs(d["name"].get<std::string>());
    return out;
}

TEST(Surface, DeclarationsAreTheTwentyThreeOfTheTable) {
    const Json& decls = ADVANCED_TOOL_DECLARATIONS();
    ASSERT_EQ(decls.size(), 23u);
    EXPECT_EQ(QByteArray::fromStdString(zuvo::json_dumps_indented(decls, 2, false)), golden());
    // As sent on the wire: the em dashes, the arrow and the Cyrillic o stay what they are.
    const std::string wire = zuvo::json_dumps(decls);
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = wire.find(what); at != std::string::npos; at = wire.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\\u2014"), 5u);
    EXPECT_EQ(count("\\u2192"), 1u);
    EXPECT_EQ(count("dhoondh\\u043e."), 1u);
    EXPECT_EQ(zuvo::json_dumps(decls[4]["parameters"]), R"({"type": "object", "properties": {}})");
}

TEST(Surface, TheMapHoldsExactlyTheDeclaredNamesInOrder) {
    QStringList mapped;
    for (const Tool& t : ADVANCED_TOOL_MAP()) mapped << t.name;
    EXPECT_EQ(mapped, declared_names());
    EXPECT_FALSE(find_tool(QStringLiteral("memory_save")));
    EXPECT_FALSE(find_tool(QStringLiteral("memory_save_code")));
}

TEST(Surface, PBuildsParameters) {
    EXPECT_EQ(zuvo::json_dumps(_p(Json::object())), R"({"type": "object", "properties": {}})");
    Json props = Json::object();
    props["b"] = "integer";
    props["a"] = "string";
    EXPECT_EQ(zuvo::json_dumps(_p(props, {"a"})),
              R"({"type": "object", "properties": {"b": {"type": "integer"}, "a": {"type": "string"}}, "required": ["a"]})");
}

struct BindCase {
    const char* tool;
    const char* args;
    const char* bound;  // every bound value, or nullptr when binding fails
    const char* error = nullptr;
};

TEST(Surface, BindsTheModelsArgumentsOrFailsBeforeTheTool) {
    const BindCase cases[] = {
        {"task_list", "{}", R"({"status": "pending", "priority": ""})"},
        {"memory_get_last_code", "{}", R"({"language": "", "query": "", "limit": 3})"},
        {"memory_clear", "{}", R"({"confirm": ""})"},  // declared required, defaults all the same
        {"read_screen", "{}", R"({"region": "full"})"},
        {"task_create", R"({"title": "t"})",
         R"({"title": "t", "description": "", "due": "", "priority": "normal", "platform": "local"})"},
        {"memory_search", R"({"query": "q", "limit": 5.0})", R"({"query": "q", "limit": 5})"},
        {"memory_search", R"({"query": "q", "limit": 5.9})", R"({"query": "q", "limit": 5})"},
        {"memory_search", R"({"query": "q", "limit": -2.9})", R"({"query": "q", "limit": -2})"},
        {"memory_search", R"({"query": "q"})", R"({"query": "q", "limit": 8})"},
        {"debug_error", "{}", R"({"error_text": "", "file_path": "", "take_screenshot": true})"},
        {"debug_error", R"({"take_screenshot": 0})", R"({"error_text": "", "file_path": "", "take_screenshot": false})"},
        {"debug_error", R"({"take_screenshot": ""})", R"({"error_text": "", "file_path": "", "take_screenshot": false})"},
        {"debug_error", R"({"take_screenshot": null})", R"({"error_text": "", "file_path": "", "take_screenshot": false})"},
        {"debug_error", R"({"take_screenshot": "no"})", R"({"error_text": "", "file_path": "", "take_screenshot": true})"},
        {"debug_apply_fix", R"({"file_path": "a.py", "fixed_code": "x", "open_vscode": []})",
         R"({"file_path": "a.py", "fixed_code": "x", "original_code": "", "open_vscode": false})"},
        {"memory_search", R"({"query": "q", "limit": "5"})", nullptr, "memory_search() argument 'limit' must be int, not str"},
        {"memory_search", R"({"query": "q", "limit": null})", nullptr, "argument 'limit' must be int, not NoneType"},
        {"memory_search", R"({"query": "q", "k": 1})", nullptr, "memory_search() got an unexpected keyword argument 'k'"},
        {"task_done", "{}", nullptr, "task_done() missing 1 required argument: 'task_id'"},
        {"debug_apply_fix", "{}", nullptr, "missing 2 required arguments: 'file_path' and 'fixed_code'"},
        {"task_create", R"({"title": 5})", nullptr, "task_create() argument 'title' must be str, not int"},
        {"task_edit", R"({"task_id": "a", "due": true})", nullptr, "argument 'due' must be str, not bool"},
        {"memory_save_fact", R"({"key": "k", "value": null})", nullptr, "argument 'value' must be str, not NoneType"},
        {"memory_stats", R"({"x": 1})", nullptr, "memory_stats() got an unexpected keyword argument 'x'"},
        {"task_list", "[]", nullptr, "argument after ** must be a mapping, not list"},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        const Tool* tool = find_tool(QString::fromLatin1(c.tool));
        ASSERT_TRUE(tool);
        const Json args = Json::parse(c.args);
        if (c.bound) {
            EXPECT_EQ(zuvo::json_dumps(bind_tool_args(*tool, args).all()), c.bound);
        } else {
            try {
                bind_tool_args(*tool, args);
                ADD_FAILURE() << "bound";
            } catch (const zuvo::ArgsError& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.error))) << e.what();
            }
        }
    }
}

class Dispatch : public dernwick_test::ModuleTest {
protected:
    struct Outcome {
        QString done, failed;
        int calls = 0;
        QThread* thread = nullptr;
    };
    // One call through the dispatcher with this thread's context, waited for.
    Outcome call(const char* name, const char* args, bool with_failed = true) {
        auto out = std::make_shared<Outcome>();
        zuvo::ToolFailed failed;
        if (with_failed) failed = [out](const QString& e) { out->failed = e; out->calls++; out->thread = QThread::currentThread(); };
        advanced_dispatch(QString::fromLatin1(name), Json::parse(args), &ctx_,
                          [out](const QString& r) { out->done = r; out->calls++; out->thread = QThread::currentThread(); },
                          failed);
        EXPECT_TRUE(zuvo::test::wait_until([&] { return out->calls > 0; }));
        zuvo::test::wait_until([] { return false; }, 20);  // a second answer would show here
        return *out;
    }
    QObject ctx_;
};

TEST_F(Dispatch, ToolsAnswerOnTheContextThreadOnce) {
    const Outcome o = call("task_list", "{}");
    EXPECT_EQ(o.done, QStringLiteral("📋 Koi pending tasks nahi"));
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.thread, QThread::currentThread());
    EXPECT_EQ(call("memory_save_fact", R"({"key": "phone", "value": "98765"})").done, QStringLiteral("🧠 Yaad kar liya: phone = 98765"));
    EXPECT_EQ(call("memory_get_fact", R"({"key": "PHONE"})").done, QStringLiteral("🧠 PHONE: 98765"));
}

TEST_F(Dispatch, WithoutAContextTheToolRunsInline) {
    QString got;
    QThread* thread = nullptr;
    advanced_dispatch(QStringLiteral("task_create"), Json::parse(R"({"title": "inline"})"), nullptr,
                      [&](const QString& r) { got = r; thread = QThread::currentThread(); });
    EXPECT_TRUE(got.startsWith(QStringLiteral("✅ Task created: inline"))) << got.toStdString();
    EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_EQ(call_tool(QStringLiteral("task_list"), Json::object()).count(QStringLiteral("inline")), 1);
}

TEST_F(Dispatch, UnknownNamesAnswerAndBindingErrorsFailChangingNothing) {
    Outcome o = call("memory_save", R"({"role": "user", "content": "x"})");
    EXPECT_EQ(o.done, QStringLiteral("❌ Tool nahi mila: memory_save"));
    EXPECT_TRUE(o.failed.isEmpty());

    o = call("task_create", R"({"title": "never", "when": "kal"})");
    EXPECT_TRUE(o.done.isEmpty());
    EXPECT_EQ(o.failed, QStringLiteral("task_create() got an unexpected keyword argument 'when'"));
    EXPECT_FALSE(QFile::exists(TASKS_FILE())) << "the tool did not run";

    o = call("memory_save_fact", R"({"key": "k", "value": 5})");
    EXPECT_TRUE(o.failed.contains(QStringLiteral("must be str")));
    EXPECT_EQ(memory_list_facts(), QStringLiteral("🧠 Koi facts save nahi hain abhi"));

    // Without a failure callback the error reaches `done` as a failure text.
    o = call("task_done", "{}", false);
    EXPECT_EQ(o.done, QStringLiteral("❌ task_done() missing 1 required argument: 'task_id'"));
    EXPECT_THROW(call_tool(QStringLiteral("task_done"), Json::object()), zuvo::ArgsError);
}

// The plugin's load opens the memory database on a pool thread: the load returns at once, a
// memory tool called before the open has ended waits for it and answers (it does not fail on
// tables not made yet), and a damaged database is kept aside once although the session's start
// (init_advanced) reaches the database while the open is still held.
TEST_F(Dispatch, AMemoryToolCalledBeforeTheLoadsOpenWaitsForItAndAnswers) {
    const struct {
        const char* what;
        QByteArray file;  // the database file before the load; empty: none
    } cases[] = {{"a fresh user", {}}, {"a damaged database", QByteArray(4096, 'x')}};
    const std::thread::id test_thread = std::this_thread::get_id();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(MEMORY_DIR()).removeRecursively();
        QDir().mkpath(MEMORY_DIR());
        if (!c.file.isEmpty()) home().write(QStringLiteral("Documents/KESMAR_Data/memory/KESMAR_memory.db"), c.file);
        zuvo::test::HeldJob held;
        set_memory_open_hook(held.hook(test_thread));  // held until the tool is out
        load_setup(MemoryOpen::on_a_thread);
        EXPECT_NE(held.started_on(), test_thread) << "opened off the loading thread";

        auto out = std::make_shared<Outcome>();
        advanced_dispatch(QStringLiteral("memory_save_fact"), Json::parse(R"({"key": "phone", "value": "98765"})"), &ctx_,
                          [out](const QString& r) { out->done = r; out->calls++; },
                          [out](const QString& e) { out->failed = e; out->calls++; });
        std::thread session_start([] { init_advanced(); });
        held.release();
        ASSERT_TRUE(zuvo::test::wait_until([&] { return out->calls > 0; }));
        session_start.join();
        EXPECT_EQ(out->failed, QString());
        EXPECT_EQ(out->done, QStringLiteral("🧠 Yaad kar liya: phone = 98765"));
        EXPECT_EQ(call("memory_get_fact", R"({"key": "phone"})").done, QStringLiteral("🧠 phone: 98765"));

        QStringList kept = QDir(MEMORY_DIR()).entryList({QStringLiteral("KESMAR_memory.db.bad*")}, QDir::Files);
        if (c.file.isEmpty()) {
            EXPECT_EQ(kept, QStringList());
            EXPECT_EQ(take_memory_notice(), QString());
        } else {
            EXPECT_EQ(kept, QStringList({QStringLiteral("KESMAR_memory.db.bad")})) << "kept aside once";
            EXPECT_EQ(home().read(QStringLiteral("Documents/KESMAR_Data/memory/KESMAR_memory.db.bad")), c.file);
            EXPECT_EQ(take_memory_notice(), QStringLiteral("Memory database kharab thi — KESMAR_memory.db.bad mein alag "
                                                           "rakh di, nayi database shuru ki"));
            EXPECT_EQ(take_memory_notice(), QString()) << "said once";
        }
        set_memory_open_hook({});
    }
}

// (A damaged database is kept aside and a new one started: memory_test.)
TEST_F(Dispatch, DatabaseErrorsOfTheToolsGoToFailed) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(MEMORY_DB().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE facts", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const Outcome o = call("memory_stats", "{}");
    EXPECT_TRUE(o.done.isEmpty());
    EXPECT_EQ(o.failed, QStringLiteral("no such table: facts"));
    EXPECT_THROW(call_tool(QStringLiteral("memory_list_facts"), Json::object()), MemoryError);
}

TEST_F(Dispatch, ScreenToolsAreReachedAndBoundLikeTheRest) {
    EXPECT_EQ(call("read_screen", "{}").done, QStringLiteral("❌ Tesseract OCR install nahi hai.\nKESMAR se bolo: 'OCR install karo'\n"
                                                             "Ya manually: winget install UB-Mannheim.TesseractOCR"));
    EXPECT_EQ(call("debug_apply_fix", "{}").failed,
              QStringLiteral("debug_apply_fix() missing 2 required arguments: 'file_path' and 'fixed_code'"));
}

class ModuleSetup : public dernwick_test::ModuleTest {};

TEST_F(ModuleSetup, LoadMakesTheFoldersStampsTheSessionAndKeepsWhatExists) {
    for (const QString& d : {BASE_DIR(), MEMORY_DIR(), TASKS_DIR(), DEBUG_DIR()}) EXPECT_TRUE(QDir(d).exists()) << d.toStdString();
    EXPECT_TRUE(QFile::exists(MEMORY_DB()));
    EXPECT_EQ(_session_id(), QStringLiteral("20261214_153000"));
    EXPECT_FALSE(HAS_TESS());
    EXPECT_TRUE(TESS_CMD().isEmpty());
    EXPECT_TRUE(facilities().HAS_REQUESTS);
    EXPECT_TRUE(facilities().HAS_IMAGING);
    EXPECT_FALSE(facilities().HAS_SCREEN_CAPTURE) << "no GUI application in this test";

    home().write(QStringLiteral("Documents/KESMAR_Data/debug/keep.png"), "png");
    memory_save_fact(QStringLiteral("kept"), QStringLiteral("yes"));
    EXPECT_NO_THROW(load_setup());
    EXPECT_EQ(home().read(QStringLiteral("Documents/KESMAR_Data/debug/keep.png")), "png");
    EXPECT_EQ(memory_get_fact(QStringLiteral("kept")), QStringLiteral("🧠 kept: yes"));
}

TEST_F(ModuleSetup, FacilitiesAskedBeforeTheInputProbeEndsWaitForItsAnswer) {
    zuvo::platform::FakeSyntheticInput input;
    zuvo::platform::set_synthetic_input(&input);
    const std::thread::id test_thread = std::this_thread::get_id();
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present input" : "absent input");
        input.is_available = present;
        Facilities before = facilities();
        before.HAS_GUI = !present;  // what a reader that did not wait would see
        set_facilities(before);
        zuvo::test::HeldJob held;
        input_probe().set_hook(held.hook());  // held until the facilities have been asked for
        load_setup(MemoryOpen::on_a_thread);
        EXPECT_NE(held.started_on(), test_thread) << "probed off the loading thread";
        std::promise<Facilities> seen;
        std::thread reader([&] { seen.set_value(facilities()); });
        EXPECT_TRUE(zuvo::test::wait_until([&] { return input_probe().waiting() > 0; }))
            << "the reader waits for the probe";
        held.release();
        reader.join();
        const Facilities f = seen.get_future().get();
        EXPECT_EQ(f.HAS_GUI, present);
        EXPECT_TRUE(f.HAS_REQUESTS && f.HAS_IMAGING && f.HAS_ARRAYS);
        input_probe().set_hook({});
        input_probe().wait();  // before the fake it uses goes
        await_memory_open();
    }
    zuvo::platform::set_synthetic_input(nullptr);
}

TEST_F(ModuleSetup, AFolderThatCannotBeMadeFailsTheLoad) {
    QDir(BASE_DIR()).removeRecursively();
    home().write(QStringLiteral("Documents/KESMAR_Data"), "a file in the way");
    try {
        load_setup();
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("cannot create the folder ") + BASE_DIR());
    }
}

TEST_F(ModuleSetup, InitAdvancedKeepsTheKeyAndCallbackUntilNewOnesCome) {
    QStringList got;
    zuvo::test::LogCapture log;
    init_advanced(QStringLiteral("key-one-A7"), [&](const QString& t) { got << "first:" + t; });
    init_advanced();
    init_advanced(QString(), {});
    EXPECT_EQ(GEMINI_API_KEY(), QStringLiteral("key-one-A7"));
    _suggestion_cb()(QStringLiteral("s"));
    init_advanced(QStringLiteral("key-two-B8"));
    EXPECT_EQ(GEMINI_API_KEY(), QStringLiteral("key-two-B8"));
    _suggestion_cb()(QStringLiteral("t"));
    init_advanced(QString(), [&](const QString& t) { got << "second:" + t; });
    _suggestion_cb()(QStringLiteral("u"));
    EXPECT_EQ(got, QStringList({"first:s", "first:t", "second:u"}));
    EXPECT_EQ(log.lines().count(QStringLiteral("[OCR] Tesseract not found. Run: ocr_install() tool")), 5)
        << "once per call while the engine is not found";

    // Each call prepares the database again: a removed file comes back with its tables.
    QFile::remove(MEMORY_DB());
    init_advanced();
    EXPECT_EQ(memory_stats().count(QStringLiteral(": 0")), 3);
}

}  // namespace
