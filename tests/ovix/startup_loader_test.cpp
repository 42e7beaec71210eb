// The load with modules folders holding chosen subsets of the (fake) optional deliverables.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "live/conversation_memory.h"
#include "startup/hooks.h"
#include "startup/modules.h"
#include "startup/persona.h"
#include "zuvo/user_data.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/manual_clock.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using zuvo::Json;

namespace {

const QStringList ALL = {"glimmet", "panecast", "sitehall", "scribbard", "quenlo", "rimshine", "bobbinet",
                         "sentrel", "wakerun", "trevix", "pelloway", "prompt", "tools", "dernwick", "quorvane"};

QStringList names(const Json& list) {
    QStringList out;
    for (const Json& d : list) out << QString::fromStdString(d["name"].get<std::string>());
    return out;
}

class StartupLoader : public zuvo::test::HomeTest {
protected:
    void TearDown() override {
        qunsetenv("ZUVO_TEST_FAIL");
        HomeTest::TearDown();
    }
    // A modules folder holding links to the chosen fakes.
    void with(const QStringList& chosen) {
        for (const QString& n : chosen)
            ASSERT_TRUE(QFile::link(QStringLiteral(ZUVO_TEST_MODULES_DIR "/") + n + ".so", dir_.filePath(n + ".so"))) << n.toStdString();
    }
    void load(const QString& modules_dir = QString()) {
        zuvo::test::LogCapture log;
        ovix::LoadOptions o;
        o.modules_dir = modules_dir.isEmpty() ? dir_.path() : modules_dir;
        o.program_dir = dir_.path();
        o.run_load_steps = false;
        m = ovix::Modules::load(o);
        lines = log.lines();
    }
    QString route(const QString& name, const Json& args = Json::object()) {
        QString got;
        m->dispatch(name, args, &ctx, [&](const QString& r) { got = r; });
        EXPECT_TRUE(zuvo::test::wait_until([&] { return !got.isEmpty(); }));
        return got;
    }
    QTemporaryDir dir_;
    std::unique_ptr<ovix::Modules> m;
    QStringList lines;
    QObject ctx;
};

TEST_F(StartupLoader, NothingPresent) {
    load();
    EXPECT_FALSE(m->HAS_CAM_VISION() || m->HAS_SCREEN_SHARE() || m->HAS_HEXALOOM() || m->HAS_ZUVO_CODER() ||
                 m->HAS_QUICK() || m->HAS_EDGE() || m->HAS_ORB() || m->HAS_ADV() || m->HAS_OFFICE());
    ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "[ZUVO] glimmet not found");
    EXPECT_TRUE(lines[1].startsWith("[ZUVO] panecast not found — "));
    EXPECT_TRUE(lines[2].startsWith("[ZUVO] Hexaloom not available: "));
    EXPECT_TRUE(lines[3].startsWith("[ZUVO] Fix: "));
    EXPECT_EQ(lines[4], "[ZUVO] Also make sure website_builder/ folder exists next to main");
    EXPECT_TRUE(lines[5].startsWith("[ZUVO] ZUVO Coder not available: "));
    EXPECT_TRUE(lines[6].startsWith("[ZUVO] Quick Features not available: "));
    EXPECT_TRUE(lines[7].startsWith("[ZUVO] Edge glow not available: "));
    EXPECT_TRUE(lines[8].startsWith("[ZUVO] Floating orb not available: "));
    EXPECT_EQ(m->ovix_PROMPT(), ovix::WARM_BUILTIN_PROMPT);
    EXPECT_FALSE(m->PLAINCUE().contains("KESMAR"));
    EXPECT_TRUE(m->PLAINCUE().contains("ZUVO"));
    EXPECT_TRUE(m->ALL_TOOLS().empty());
    EXPECT_FALSE(m->_hexaloom());
    EXPECT_TRUE(m->_is_website_command("site bana"));
    EXPECT_EQ(route("task_create"), "❌ Tool nahi mila: task_create");
}

// The memory is read while the module loads, with no session and no service in sight.
TEST_F(StartupLoader, ConversationMemoryIsReadWhileLoading) {
    ovix::set_conv_memory(nullptr);
    home().write(".ovix/zuvo_session_memory.json", R"([{"role": "user", "text": "pehle"}, {"role": "ovix", "text": "haan"}])");
    load();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "[MEMORY] Loaded 2 turns from disk") << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("[MEMORY]").size(), 1);
    home().write(".ovix/zuvo_session_memory.json", "[]");  // the loaded memory is the one in use
    EXPECT_EQ(ovix::_conv_memory()->last(1).at(0).text, "haan");
    ovix::set_conv_memory(nullptr);
}

TEST_F(StartupLoader, EverythingPresent) {
    with(ALL);
    load();
    EXPECT_TRUE(m->HAS_CAM_VISION() && m->HAS_SCREEN_SHARE() && m->HAS_HEXALOOM() && m->HAS_ZUVO_CODER() &&
                m->HAS_QUICK() && m->HAS_EDGE() && m->HAS_ORB() && m->HAS_ADV() && m->HAS_OFFICE());
    EXPECT_EQ(lines, QStringList({"[ZUVO] Camera vision module loaded ✅", "[ZUVO] Screen share module loaded ✅",
                                  "[ZUVO] Hexaloom AI Website Builder loaded ✅", "[ZUVO] ZUVO Coder AI Agent loaded ✅",
                                  "[ZUVO] Quick Features loaded ✅"}));
    EXPECT_EQ(m->ovix_PROMPT(), "I am ZUVO, once ZUVO, warm and kind; Ovix stays.");
    EXPECT_EQ(names(m->ALL_TOOLS()), QStringList({"write_code", "shared", "task_create", "wa_send_file", "save_memory",
                                                "excel_create_file", "build_website"}));
    EXPECT_EQ(m->ALL_TOOLS()[1]["description"], "from tools");
    EXPECT_EQ(route("write_code"), "tools:write_code");
    EXPECT_EQ(route("shared"), "trevix:shared") << "declared by the base component but not in its map";
    EXPECT_EQ(route("wa_send_file"), "pelloway:wa_send_file");
    EXPECT_EQ(route("excel_create_file"), "quorvane:excel_create_file");
    EXPECT_EQ(route("task_create"), "dernwick:task_create");
    EXPECT_EQ(route("boom"), "❌ dernwick tool failed");
    EXPECT_TRUE(m->_is_website_command("coder trigger"));
    EXPECT_FALSE(m->_is_website_command("website banao")) << "the bridge's own test is bound";
    EXPECT_EQ(m->quenlo()->handle_quick("time").value_or(""), "quick:time");
    ASSERT_TRUE(m->_hexaloom());
    EXPECT_TRUE(m->_hexaloom()->is_hexaloom_command("hexaloom create"));
    EXPECT_TRUE(m->camera_vision()->make_manager()->object());
    EXPECT_EQ(m->dernwick()->_parse_due("kal"), "due");
}

// Each deliverable missing in turn, the rest present.
TEST_F(StartupLoader, EachOneMissing) {
    struct Case { const char* name; std::function<bool(const ovix::Modules&)> flag; const char* line; };
    const std::vector<Case> cases = {
        {"glimmet", [](auto& x) { return x.HAS_CAM_VISION(); }, "[ZUVO] glimmet not found"},
        {"panecast", [](auto& x) { return x.HAS_SCREEN_SHARE(); }, "[ZUVO] panecast not found — "},
        {"sitehall", [](auto& x) { return x.HAS_HEXALOOM(); }, "[ZUVO] Hexaloom not available: "},
        {"scribbard", [](auto& x) { return x.HAS_ZUVO_CODER(); }, "[ZUVO] ZUVO Coder not available: "},
        {"quenlo", [](auto& x) { return x.HAS_QUICK(); }, "[ZUVO] Quick Features not available: "},
        {"rimshine", [](auto& x) { return x.HAS_EDGE(); }, "[ZUVO] Edge glow not available: "},
        {"bobbinet", [](auto& x) { return x.HAS_ORB(); }, "[ZUVO] Floating orb not available: "},
        {"sentrel", [](auto& x) { return x.HAS_ORB(); }, "[ZUVO] Floating orb not available: "},
        {"wakerun", [](auto& x) { return x.HAS_ORB(); }, "[ZUVO] Floating orb not available: "},
        {"trevix", [](auto& x) { return x.HAS_ADV(); }, nullptr},
        {"pelloway", [](auto& x) { return !x.WA_FILE_TOOL_MAP().isEmpty(); }, nullptr},
        {"prompt", [](auto& x) { return x.ovix_PROMPT() != ovix::WARM_BUILTIN_PROMPT; }, nullptr},
        {"tools", [](auto& x) { return !x.TOOL_MAP().isEmpty(); }, nullptr},
        {"dernwick", [](auto& x) { return x.HAS_PRODUCTIVITY(); }, nullptr},
        {"quorvane", [](auto& x) { return x.HAS_OFFICE(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(dir_.filePath(f));
        QStringList chosen = ALL;
        chosen.removeAll(c.name);
        with(chosen);
        load();
        EXPECT_FALSE(c.flag(*m));
        const QStringList success = {"[ZUVO] Camera vision module loaded ✅", "[ZUVO] Screen share module loaded ✅",
                                     "[ZUVO] Hexaloom AI Website Builder loaded ✅", "[ZUVO] ZUVO Coder AI Agent loaded ✅",
                                     "[ZUVO] Quick Features loaded ✅"};
        QStringList failures;
        for (const QString& l : lines)
            if (!success.contains(l)) failures << l;
        const int expected = !c.line ? 0 : QString(c.name) == "sitehall" ? 3 : 1;
        ASSERT_EQ(failures.size(), expected) << failures.join('\n').toStdString();
        if (c.line) {
            EXPECT_TRUE(failures[0].startsWith(c.line)) << failures[0].toStdString();
        }
        const bool has_success_line = QStringList({"glimmet", "panecast", "sitehall", "scribbard", "quenlo"}).contains(c.name);
        EXPECT_EQ(lines.size() - failures.size(), has_success_line ? 4 : 5) << "the other success lines stay";
        if (QString(c.name) == "sentrel") {
            EXPECT_TRUE(!m->bobbinet() && !m->sentrel() && !m->_autostart()) << "all three names are none";
        }
    }
}

TEST_F(StartupLoader, PelloMissingRoutesItsNamesToTheCatchAll) {
    QStringList chosen = ALL;
    chosen.removeAll("pelloway");
    with(chosen);
    load();
    EXPECT_EQ(route("wa_send_file"), "trevix:wa_send_file") << "features declare it too";
    EXPECT_TRUE(names(m->ALL_TOOLS()).contains("wa_send_file"));
}

TEST_F(StartupLoader, StartupFailuresAreCaughtAndReported) {
    with(ALL);
    qputenv("ZUVO_TEST_FAIL", "glimmet,quenlo,sentrel,trevix,tools");
    load();
    EXPECT_FALSE(m->HAS_CAM_VISION());
    EXPECT_FALSE(m->HAS_QUICK());
    EXPECT_FALSE(m->HAS_ORB());
    EXPECT_FALSE(m->HAS_ADV());
    EXPECT_TRUE(m->TOOL_MAP().isEmpty());
    EXPECT_TRUE(m->HAS_OFFICE()) << "the load went on";
    EXPECT_FALSE(m->bobbinet()) << "already loaded, still none";
    EXPECT_TRUE(lines.contains("[ZUVO] glimmet start-up failed: glimmet exploded while starting"));
    EXPECT_TRUE(lines.contains("[ZUVO] Quick Features not available: quenlo exploded while starting"));
    EXPECT_TRUE(lines.contains("[ZUVO] Floating orb not available: sentrel exploded while starting"));
    EXPECT_TRUE(lines.contains("[ZUVO] trevix start-up failed: trevix exploded while starting"));
    EXPECT_TRUE(lines.contains("[ZUVO] tools start-up failed: tools exploded while starting"));
    EXPECT_EQ(route("shared"), "quorvane:shared") << "features gone, office declares it";
}

TEST_F(StartupLoader, NamelessDeclarationDropsOnlyItsOwner) {
    with(ALL);
    qputenv("ZUVO_TEST_FAIL", "quorvane-nameless");
    load();
    EXPECT_FALSE(m->HAS_OFFICE());
    EXPECT_TRUE(m->KESMAR_OFFICE_TOOLS().empty());
    EXPECT_TRUE(lines.contains("[ZUVO] quorvane start-up failed: tool declaration without a name"));
    EXPECT_EQ(route("excel_create_file"), "dernwick:excel_create_file");
}

TEST_F(StartupLoader, BuilderConstructorFailureIsCaught) {
    with(ALL);
    qputenv("ZUVO_TEST_FAIL", "sitehall-ctor");
    load();
    EXPECT_FALSE(m->HAS_HEXALOOM());
    EXPECT_FALSE(m->_hexaloom());
    EXPECT_TRUE(lines.contains("[ZUVO] Hexaloom not available: builder constructor failed"));
    EXPECT_FALSE(lines.filter("[ZUVO] Fix: ").size());
}

TEST_F(StartupLoader, WrongPluginOrDamagedFileCountsAsMissing) {
    ASSERT_TRUE(QFile::link(QStringLiteral(ZUVO_TEST_MODULES_DIR "/prompt.so"), dir_.filePath("quenlo.so")));
    QFile junk(dir_.filePath("glimmet.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    load();
    EXPECT_FALSE(m->HAS_QUICK());
    EXPECT_FALSE(m->HAS_CAM_VISION());
    EXPECT_TRUE(lines.contains("[ZUVO] glimmet not found"));
    EXPECT_TRUE(lines.contains("[ZUVO] Quick Features not available: quenlo does not offer zuvo.quenlo.Module/1"));
}

TEST_F(StartupLoader, KeyIsFoundDuringTheLoad) {
    home().keys().entries["ZUVO_GEMINI_API_KEY"] = "zk-loader-key-VVVV";
    load();
    EXPECT_EQ(m->api_key(), "zk-loader-key-VVVV");
    qunsetenv("GEMINI_API_KEY");
}

// The real base tool component and persona, as built into the program's modules folder. Only
// these two are taken from it: their tools stay inside this test's home.
TEST_F(StartupLoader, RealBaseToolsAndPersona) {
    for (const QString n : {"prompt", "tools"})
        ASSERT_TRUE(QFile::link(QStringLiteral(ZUVO_REAL_MODULES_DIR "/") + n + ".so", dir_.filePath(n + ".so")));
    load();
    EXPECT_TRUE(m->TOOL_MAP().contains("write_code"));
    EXPECT_EQ(names(m->ALL_TOOLS()).mid(0, 2), QStringList({"write_code", "get_datetime"}));
    EXPECT_TRUE(m->ovix_PROMPT().contains("ZUVO"));
    EXPECT_TRUE(m->ovix_PROMPT().contains("warm"));

    const QString r = route("write_code", Json::parse(R"J({"filename": "../../evil/hack.py", "code": "print(1)"})J"));
    EXPECT_TRUE(r.startsWith("✅ Code saved: ")) << r.toStdString();
    const QString saved = home().file("Documents/ZUVO_Code/hack.py");
    EXPECT_TRUE(QFileInfo::exists(saved)) << "stays inside the code folder";
    EXPECT_EQ(home().read("Documents/ZUVO_Code/hack.py"), "print(1)");
    EXPECT_TRUE(route("write_code", Json::parse(R"J({"filename": "hack.py", "code": "print(2)"})J")).endsWith("hack_1.py"))
        << "an existing file is never replaced";
    EXPECT_EQ(route("write_code", Json::parse(R"({"filename": "x.py"})")), "❌ Code khaali hai — save karne ko kuch nahi mila.");
    EXPECT_TRUE(route("get_datetime").startsWith("🕒 "));
}

// The clock is read on the caller's thread (no pool hop on the tool-answer path); saving a file
// still runs on the pool; and every answer reaches the context's thread, whoever calls.
TEST_F(StartupLoader, RealBaseToolsAnswerOnTheContextThread) {
    ASSERT_TRUE(QFile::link(QStringLiteral(ZUVO_REAL_MODULES_DIR "/tools.so"), dir_.filePath("tools.so")));
    load();
    ASSERT_TRUE(m->TOOL_MAP().contains("get_datetime"));

    QString now;
    {
        zuvo::test::ClockGuard clock;  // the program's clock, in the test home's local time
        m->dispatch("get_datetime", Json::object(), &ctx, [&](const QString& r) { now = r; });
        const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(clock.clock.wall_now), Qt::LocalTime);
        EXPECT_EQ(now, "🕒 " + QLocale::c().toString(at, "dddd, d MMMM yyyy, hh:mm AP")) << "answered before dispatch returned";
        // Midnight, noon, the hours around them, single-digit days, every weekday and month.
        for (const char* local : {"2026-01-01T00:00:00", "2026-02-02T00:59:00", "2026-03-03T11:59:00", "2026-04-04T12:00:00",
                                  "2026-05-05T12:30:00", "2026-06-06T13:05:00", "2026-07-07T23:59:00", "2026-08-08T09:09:00",
                                  "2026-09-10T10:10:00", "2026-10-11T21:45:00", "2026-11-12T01:01:00", "2026-12-31T18:00:00",
                                  "1999-12-29T07:07:00"}) {
            const QDateTime when = QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate);
            clock.clock.wall_now = double(when.toSecsSinceEpoch());
            m->dispatch("get_datetime", Json::object(), &ctx, [&](const QString& r) { now = r; });
            EXPECT_EQ(now, "🕒 " + QLocale::c().toString(when, "dddd, d MMMM yyyy, hh:mm AP")) << local;
        }
    }

    QString saved;
    m->dispatch("write_code", Json::parse(R"({"filename": "a.py", "code": "x = 1"})"), &ctx,
                [&](const QString& r) { saved = r; });
    EXPECT_TRUE(saved.isEmpty()) << "a file write does not run on the caller's thread";
    EXPECT_TRUE(zuvo::test::wait_until([&] { return !saved.isEmpty(); }));
    EXPECT_TRUE(saved.startsWith("✅ Code saved: ")) << saved.toStdString();

    // Called from another thread: the answer still comes on the context's (this) thread.
    QThread* answered_on = nullptr;
    std::thread caller([&] {
        m->dispatch("get_datetime", Json::object(), &ctx, [&](const QString&) { answered_on = QThread::currentThread(); });
    });
    caller.join();
    EXPECT_TRUE(zuvo::test::wait_until([&] { return answered_on != nullptr; }));
    EXPECT_EQ(answered_on, ctx.thread());
}

// The real productivity plugin: its tasks and memory stay inside this test's home.
TEST_F(StartupLoader, RealProductivityTools) {
    ASSERT_TRUE(QFile::link(QStringLiteral(ZUVO_REAL_MODULES_DIR "/dernwick.so"), dir_.filePath("dernwick.so")));
    load();
    ASSERT_TRUE(m->HAS_PRODUCTIVITY()) << lines.join('\n').toStdString();
    EXPECT_EQ(m->ADVANCED_TOOL_DECLARATIONS().size(), 23u);
    const QStringList all = names(m->ALL_TOOLS());
    for (const QString n : {"memory_search", "task_create", "task_list", "proactive_check"}) EXPECT_TRUE(all.contains(n)) << n.toStdString();
    // The load opens the memory database on a pool thread: a tool that reaches it waits for that
    // open and answers from the database.
    EXPECT_EQ(route("memory_search", Json::parse(R"({"query": "loader"})")),
              "🧠 'loader' ke baare mein koi purani baat nahi mili");
    EXPECT_TRUE(QFile::exists(home().file("Documents/KESMAR_Data/memory/KESMAR_memory.db"))) << "start() ran the load set-up";

    EXPECT_EQ(route("task_list"), "📋 Koi pending tasks nahi");
    EXPECT_TRUE(route("task_create", Json::parse(R"({"title": "loader se"})")).startsWith("✅ Task created: loader se"));
    EXPECT_TRUE(route("task_list").contains("] loader se"));
    ASSERT_EQ(m->dernwick()->_tasks_load().size(), 1u);
    EXPECT_EQ(m->dernwick()->_tasks_load()[0]["title"], "loader se");
    EXPECT_EQ(route("memory_save"), "❌ Tool nahi mila: memory_save");
    EXPECT_EQ(route("no_such_tool"), "❌ Tool nahi mila: no_such_tool") << "the catch-all answers for unclaimed names";

    QString saved;
    m->dernwick()->memory_save("user", "loader ki baat", &ctx, [&](const QString& r) { saved = r; });
    EXPECT_TRUE(zuvo::test::wait_until([&] { return !saved.isEmpty(); }));
    EXPECT_EQ(saved, "saved");
    EXPECT_TRUE(route("memory_search", Json::parse(R"({"query": "loader"})")).contains("👤 Tum:\n  loader ki baat"));
}

// The real feature tools of the modules folder: their declarations join the list and their
// tools answer through the router. Their data folders go to this test's own root.
TEST_F(StartupLoader, RealFeatureToolsAnswerThroughTheRouter) {
    ASSERT_TRUE(QFile::link(QStringLiteral(ZUVO_REAL_MODULES_DIR "/trevix.so"), dir_.filePath("trevix.so")));
    qputenv("ZUVO_TREVIX_ROOT", dir_.path().toUtf8());
    load();
    qunsetenv("ZUVO_TREVIX_ROOT");
    ASSERT_TRUE(m->HAS_ADV()) << lines.join('\n').toStdString();
    EXPECT_EQ(names(m->ALL_TOOLS()).mid(0, 3), QStringList({"save_memory", "search_memory", "get_memory_summary"}));
    EXPECT_TRUE(QFileInfo(zuvo::user_data_dir() + "/KESMAR_memory").isDir());
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("KESMAR_memory")));
    EXPECT_EQ(route("run_code", Json::parse(R"J({"code": "print(6 * 7)"})J")), "✅ Code successful:\n42\n");
    m->trevix()->init_advanced_features("zk-router-KEY3");
    m->OVIXMemory()->add_note("T:run_code", "42", {"tool"});
    m->OVIXMemory()->save();
    EXPECT_TRUE(route("search_memory", Json::parse(R"({"query": "run_code"})")).startsWith("🧠 1 memories found:"));
}

// The schema of a declaration's parameters, level by level: each names a type a strict service
// knows, a list names the type of its items, a map the types of its members. Faults, by path.
void check_schema(const Json& s, const std::string& path, QStringList& faults) {
    static const std::set<std::string> types = {"string", "integer", "number", "boolean", "array", "object"};
    const auto fault = [&](const std::string& what) { faults << QString::fromStdString(path + ": " + what); };
    if (!s.is_object()) return fault("not a schema");
    const auto t = s.find("type");
    if (t == s.end() || !t->is_string() || !types.count(t->get<std::string>())) return fault("no type of a known kind");
    if (*t == "array") {
        if (!s.contains("items")) return fault("a list without its item type");
        check_schema(s["items"], path + ".items", faults);
    }
    if (*t == "object" && s.contains("properties")) {
        if (!s["properties"].is_object()) return fault("properties not a map");
        for (const auto& [name, member] : s["properties"].items()) check_schema(member, path + "." + name, faults);
        for (const Json& r : s.value("required", Json::array()))
            if (!r.is_string() || !s["properties"].contains(r.get<std::string>())) fault("requires what it does not declare");
    }
}

// Every declaration of every module in the real modules folder, as the router assembles them
// (and the one list the session sends), names a type at every level of its parameters.
TEST_F(StartupLoader, EveryDeclarationOfTheRealModulesNamesATypeAtEveryLevel) {
    qputenv("ZUVO_TREVIX_ROOT", dir_.path().toUtf8());
    load(QStringLiteral(ZUVO_REAL_MODULES_DIR));
    qunsetenv("ZUVO_TREVIX_ROOT");
    ASSERT_TRUE(m->HAS_OFFICE() && m->HAS_ADV() && m->HAS_PRODUCTIVITY() && m->HAS_ZUVO_CODER()) << lines.join('\n').toStdString();
    const struct {
        const char* owner;
        const Json& list;
    } lists[] = {{"base tools", m->TOOL_DECLARATIONS()},       {"productivity", m->ADVANCED_TOOL_DECLARATIONS()},
                 {"messenger", m->WA_FILE_TOOL_DECLARATIONS()}, {"feature tools", m->ADVANCED_FEATURES_TOOLS()},
                 {"office", m->KESMAR_OFFICE_TOOLS()},          {"sent", m->ALL_TOOLS()}};
    QStringList faults;
    size_t declared = 0;
    for (const auto& l : lists) {
        EXPECT_FALSE(l.list.empty()) << l.owner;
        for (const Json& d : l.list) {
            ++declared;
            const std::string name = d.value("name", std::string("?"));
            if (!d.value("description", Json()).is_string()) faults << QString::fromStdString(name + ": no description");
            if (d.contains("parameters")) check_schema(d["parameters"], std::string(l.owner) + " " + name, faults);
        }
    }
    EXPECT_GT(declared, 150u);
    EXPECT_TRUE(names(m->ALL_TOOLS()).contains("build_website"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(StartupEvents, TypesAreDistinctAndCarryDefaults) {
    const int a = ovix::HexaloomEvent::TYPE(), b = ovix::QuickEvent::TYPE(), c = ovix::ZuvoCoderDoneEvent::TYPE();
    EXPECT_GE(a, int(QEvent::User));
    EXPECT_TRUE(a != b && b != c && a != c);
    EXPECT_EQ(ovix::HexaloomEvent::TYPE(), a) << "registered once";
    EXPECT_TRUE(ovix::QuickEvent("x").speak);
    EXPECT_TRUE(ovix::HexaloomEvent("x").success);
    EXPECT_FALSE(ovix::HexaloomEvent("x", false).success);

    struct Receiver : QObject {
        QStringList got;
        void customEvent(QEvent* e) override {
            if (e->type() == ovix::QuickEvent::TYPE()) got << "quick:" + static_cast<ovix::QuickEvent*>(e)->msg;
            if (e->type() == ovix::HexaloomEvent::TYPE()) got << "hexaloom:" + static_cast<ovix::HexaloomEvent*>(e)->msg;
        }
    } window;
    std::thread poster([&] {
        QCoreApplication::postEvent(&window, new ovix::QuickEvent("alarm"));
        QCoreApplication::postEvent(&window, new ovix::HexaloomEvent("deployed"));
    });
    poster.join();
    EXPECT_TRUE(zuvo::test::wait_until([&] { return window.got.size() == 2; }));
    EXPECT_EQ(window.got, QStringList({"quick:alarm", "hexaloom:deployed"}));
}

// Section names of an ELF file, empty when it cannot be read as one.
QStringList elf_sections(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    if (b.size() < int(sizeof(Elf64_Ehdr)) || !b.startsWith("\x7f"
                                                            "ELF"))
        return {};
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(b.constData());
    const qint64 end = qint64(eh->e_shoff) + qint64(eh->e_shnum) * eh->e_shentsize;
    if (eh->e_shentsize != sizeof(Elf64_Shdr) || eh->e_shstrndx >= eh->e_shnum || end > b.size()) return {};
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(b.constData() + eh->e_shoff);
    const Elf64_Shdr& names = sh[eh->e_shstrndx];
    QStringList out;
    for (int i = 0; i < eh->e_shnum; ++i)
        if (names.sh_offset + sh[i].sh_name < quint64(b.size()))
            out << QString::fromLatin1(b.constData() + names.sh_offset + sh[i].sh_name);
    return out;
}

// What the program maps holds no debug information: it lies in <file>.debug beside each library,
// named by its debug link, so a start from disk reads only what is loaded.
TEST(StartupFiles, TheProgramsLibrariesAndPluginsCarryNoDebugSections) {
    if (!ZUVO_TEST_SPLIT_DEBUG) GTEST_SKIP() << "built with the debug information inside";
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&ovix::mod), &info), 0);
    QStringList files{QString::fromLocal8Bit(info.dli_fname)};
    const QDir modules(QStringLiteral(ZUVO_REAL_MODULES_DIR));
    for (const QString& n : modules.entryList({QStringLiteral("*.so")}, QDir::Files)) files << modules.filePath(n);
    ASSERT_GT(files.size(), 10);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QStringList sections = elf_sections(file);
        ASSERT_FALSE(sections.isEmpty());
        EXPECT_TRUE(sections.filter(QRegularExpression(QStringLiteral("^\\.(z?debug_|stab)"))).isEmpty())
            << sections.join(' ').toStdString();
        EXPECT_TRUE(sections.contains(QStringLiteral(".gnu_debuglink")));
        const QStringList kept = elf_sections(file + QStringLiteral(".debug"));
        EXPECT_TRUE(kept.contains(QStringLiteral(".debug_info")) || kept.contains(QStringLiteral(".debug_line")))
            << "the debug information beside it";
    }
}

}  // namespace
