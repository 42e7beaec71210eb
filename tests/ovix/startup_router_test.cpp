// The assembled tool list and the router, with stub owners.
#include <QLabel>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "startup/modules.h"
#include "zuvo/json.h"
#include "zuvo_test/wait.h"

using zuvo::Json;

namespace {

Json decl(const char* name, const char* owner) {
    return Json::object({{"name", name}, {"description", owner}, {"parameters", Json::object({{"type", "object"}})}});
}

QStringList router_names(const Json& list) {
    QStringList out;
    for (const Json& d : list) out << QString::fromStdString(d["name"].get<std::string>());
    return out;
}

// One stub per owner: answers "<owner>:<name>", or fails for "boom", or throws for "throw".
void reply(const char* owner, const QString& name, const Json& args, QObject* ctx, const zuvo::ToolDone& done,
           const zuvo::ToolFailed& failed) {
    if (name == "throw") throw std::runtime_error("thrown by owner");
    if (name == "boom") return zuvo::tool_fail(ctx, done, failed, "owner failed");
    if (args.contains("echo")) return zuvo::tool_reply(ctx, done, QString::fromStdString(args["echo"].get<std::string>()));
    zuvo::tool_reply(ctx, done, QLatin1String(owner) + ':' + name);
}

struct BaseStub : tools::Module {
    Json TOOL_DECLARATIONS() override { return {}; }
    QSet<QString> TOOL_MAP() override { return {}; }
    void dispatch(const QString& n, const Json& a, QObject* c, zuvo::ToolDone d, zuvo::ToolFailed f) override { reply("base", n, a, c, d, f); }
};
struct WaStub : pelloway::Module {
    Json WA_FILE_TOOL_DECLARATIONS() override { return {}; }
    QSet<QString> WA_FILE_TOOL_MAP() override { return {}; }
    void wa_file_dispatch(const QString& n, const Json& a, QObject* c, zuvo::ToolDone d, zuvo::ToolFailed f) override { reply("wa", n, a, c, d, f); }
};
struct FeatureStub : trevix::Module {
    Json ADVANCED_FEATURES_TOOLS() override { return {}; }
    void dispatch_advanced_feature(const QString& n, const Json& a, QObject* c, zuvo::ToolDone d, zuvo::ToolFailed f) override { reply("feature", n, a, c, d, f); }
    void init_advanced_features(const QString&) override {}
    trevix::Memory* KESMARMemory() override { return nullptr; }
};
struct OfficeStub : quorvane::Module {
    Json KESMAR_OFFICE_TOOLS() override { return {}; }
    QSet<QString> OFFICE_TOOL_NAMES() override { return {}; }
    void office_dispatch(const QString& n, const Json& a, QObject* c, zuvo::ToolDone d, zuvo::ToolFailed f) override { reply("office", n, a, c, d, f); }
    void watch_location_realtime(double) override {}
};
struct ProductivityStub : dernwick::Module {
    Json ADVANCED_TOOL_DECLARATIONS() override { return {}; }
    void advanced_dispatch(const QString& n, const Json& a, QObject* c, zuvo::ToolDone d, zuvo::ToolFailed f) override { reply("productivity", n, a, c, d, f); }
    void init_advanced(const QString&, dernwick::SuggestionCb) override {}
    void memory_save(const QString&, const QString&, QObject*, zuvo::ToolDone, zuvo::ToolFailed) override {}
    Json _tasks_load() override { return Json::array(); }
    void _tasks_save(const Json&) override {}
    QString _parse_due(const QString&) override { return {}; }
    void _set_reminder(const QString&, const QString&) override {}
};

class StartupRouter : public ::testing::Test {
protected:
    // Every owner present, with overlapping names.
    void SetUp() override {
        m.set_base_tools(&base);
        m.set_pelloway(&wa);
        m.set_trevix(&feature);
        m.set_quorvane(&office);
        m.set_dernwick(&productivity);
        m.set_HAS_PRODUCTIVITY(true);
        m.set_HAS_ZUVO_CODER(true);
        m.set_TOOL_DECLARATIONS(Json::array({decl("write_code", "base"), decl("both_base_office", "base"), decl("write_code", "base-again")}));
        m.set_TOOL_MAP({"write_code"});
        m.set_ADVANCED_TOOL_DECLARATIONS(Json::array({decl("task_create", "productivity"), decl("both_base_office", "productivity")}));
        m.set_WA_FILE_TOOL_DECLARATIONS(Json::array({decl("wa_send_file", "wa")}));
        m.set_WA_FILE_TOOL_MAP({"wa_send_file", "in_wa_map_and_features"});
        m.set_ADVANCED_FEATURES_TOOLS(Json::array({decl("save_memory", "feature"), decl("in_wa_map_and_features", "feature")}));
        m.set_KESMAR_OFFICE_TOOLS(Json::array({decl("excel_create_file", "office"), decl("both_base_office", "office")}));
        m.set_OFFICE_TOOL_NAMES({"excel_create_file", "both_base_office"});
        m.assemble_tools();
    }
    QString route(const QString& name, const Json& args = Json::object()) {
        QString got = "<none>";
        m.dispatch(name, args, &ctx, [&](const QString& r) { got = r; }, [&](const QString& e) { got = "failed: " + e; });
        EXPECT_TRUE(zuvo::test::wait_until([&] { return got != "<none>"; }));
        return got;
    }
    BaseStub base;
    WaStub wa;
    FeatureStub feature;
    OfficeStub office;
    ProductivityStub productivity;
    ovix::Modules m;
    QObject ctx;
};

TEST_F(StartupRouter, DeclarationOrderWithFirstNameWinning) {
    EXPECT_EQ(router_names(m.ALL_TOOLS()), QStringList({"write_code", "both_base_office", "task_create", "wa_send_file", "save_memory",
                                                "in_wa_map_and_features", "excel_create_file", "build_website"}));
    EXPECT_EQ(m.ALL_TOOLS()[0]["description"], "base") << "the first declaration of a name stays";
    EXPECT_EQ(m.ALL_TOOLS()[1]["description"], "base");
    EXPECT_EQ(m.ALL_TOOLS_RAW().size(), 11u);
    EXPECT_EQ(m.ADV_NAMES(), QSet<QString>({"save_memory", "in_wa_map_and_features"}));
}

TEST_F(StartupRouter, DedupeKeepsInputUntouched) {
    const Json in = Json::array({decl("a", "1"), decl("b", "1"), decl("a", "2"), decl("A", "3")});
    const Json out = ovix::_dedupe_tools(in);
    EXPECT_EQ(router_names(out), QStringList({"a", "b", "A"}));
    EXPECT_EQ(in.size(), 4u);
    EXPECT_THROW(ovix::_dedupe_tools(Json::array({Json::object({{"description", "x"}})})), std::logic_error);
}

TEST_F(StartupRouter, BuildWebsiteDeclarationIsExact) {
    EXPECT_EQ(zuvo::json_dumps(m.ALL_TOOLS().back()["parameters"]),
              R"({"type": "object", "properties": {"description": {"type": "string", "description": )"
              R"("A clear, complete build instruction combining exactly what the user asked for \u2014 theme, purpose, sections, style, etc."}}, "required": ["description"]})");
    const std::string d = m.ALL_TOOLS().back()["description"];
    EXPECT_EQ(d.rfind("Trigger ZUVO Coder \u2014 the AI website-building engine \u2014 to generate", 0), 0u);
    EXPECT_NE(d.find("do NOT use write_code for this \u2014 this tool hands the job to the dedicated builder engine."), std::string::npos);
}

TEST_F(StartupRouter, ListsWithoutProductivityOrCoder) {
    m.set_HAS_PRODUCTIVITY(false);
    m.set_HAS_ZUVO_CODER(false);
    m.assemble_tools();
    EXPECT_EQ(router_names(m.ALL_TOOLS()), QStringList({"write_code", "both_base_office", "wa_send_file", "save_memory",
                                                "in_wa_map_and_features", "excel_create_file"}));
}

TEST_F(StartupRouter, RoutesInOwnerOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"write_code", "base:write_code"},                       // base map
        {"both_base_office", "office:both_base_office"},         // declared by base, not in its map
        {"wa_send_file", "wa:wa_send_file"},                     // messenger map
        {"in_wa_map_and_features", "wa:in_wa_map_and_features"}, // messenger before features
        {"save_memory", "feature:save_memory"},                  // feature names
        {"excel_create_file", "office:excel_create_file"},       // office names
        {"task_create", "productivity:task_create"},             // catch-all
        {"nobody_knows", "productivity:nobody_knows"},
    };
    for (const auto& [name, owner] : cases) EXPECT_EQ(route(name), owner) << name;
}

TEST_F(StartupRouter, ResultsAndFailuresPassThroughUnchanged) {
    const QString long_text = QString(500, QChar(0x0905)) + "✅ done";
    EXPECT_EQ(route("write_code", Json::object({{"echo", long_text.toStdString()}})), long_text);
    EXPECT_EQ(route("boom"), "failed: owner failed");
    EXPECT_THROW(m.dispatch("throw", Json::object(), &ctx, {}, {}), std::runtime_error);
}

TEST_F(StartupRouter, ResultArrivesOnTheContextThread) {
    QThread worker;
    worker.start();
    QObject on_worker;
    on_worker.moveToThread(&worker);
    std::atomic<QThread*> seen{nullptr};
    QMetaObject::invokeMethod(&on_worker, [&] {
        m.dispatch("save_memory", Json::object(), &on_worker, [&](const QString&) { seen = QThread::currentThread(); });
    });
    EXPECT_TRUE(zuvo::test::wait_until([&] { return seen.load() != nullptr; }));
    EXPECT_EQ(seen.load(), &worker);
    worker.quit();
    worker.wait();
}

TEST(StartupSubstitutes, EveryOwnerMissing) {
    ovix::Modules m;  // nothing loaded
    m.assemble_tools();
    EXPECT_TRUE(m.ALL_TOOLS().empty());
    QObject ctx;
    auto call = [&](auto fn) {
        QString got;
        fn([&](const QString& r) { got = r; });
        return got;
    };
    // Nothing claims that a tool ran.
    EXPECT_EQ(call([&](zuvo::ToolDone d) { m.dispatch("task_create", {}, &ctx, d); }), "❌ Tool nahi mila: task_create");
    EXPECT_EQ(call([&](zuvo::ToolDone d) { m.dispatch("wa_send_file", {}, &ctx, d); }), "❌ Tool nahi mila: wa_send_file");
    EXPECT_EQ(call([&](zuvo::ToolDone d) { m.base_tools()->dispatch("x", {}, &ctx, d); }), "❌ Tool nahi mila: x");
    EXPECT_EQ(call([&](zuvo::ToolDone d) { m.pelloway()->wa_file_dispatch("y", {}, &ctx, d); }), "❌ Tool nahi mila: y");
    EXPECT_EQ(call([&](zuvo::ToolDone d) { m.trevix()->dispatch_advanced_feature("save_memory", {}, &ctx, d); }), "n/a");
    EXPECT_EQ(call([&](zuvo::ToolDone d) { m.quorvane()->office_dispatch("excel_create_file", {}, &ctx, d); }), "Office module nahi mila");

    auto cam = m.camera_vision()->make_manager();
    EXPECT_EQ(cam->object(), nullptr) << "no signals to connect";
    cam->toggle();
    EXPECT_FALSE(cam->is_active());
    auto share = m.screen_share()->make_manager(1.0);
    share->start();
    EXPECT_FALSE(share->is_active());
    std::unique_ptr<QPushButton> button(m.screen_share()->make_button());
    EXPECT_EQ(button->text(), QString::fromUtf8("\xF0\x9F\x96\xA5\xEF\xB8\x8F  N/A"));
    EXPECT_EQ(button->size(), QSize(112, 36));
    std::unique_ptr<QWidget> panel(m.camera_vision()->make_panel(cam.get()));
    const auto labels = panel->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Camera Vision\nnot available");

    EXPECT_TRUE(m.dernwick()->_tasks_load().empty());
    EXPECT_EQ(m.dernwick()->_parse_due("kal"), "");
    m.dernwick()->init_advanced("k", {});
    m.trevix()->init_advanced_features();
    m.OVIXMemory()->add_note("t", "c", {"tool"});
    m.OVIXMemory()->save();
    EXPECT_EQ(m.scribbard(), nullptr);
    EXPECT_EQ(m._autostart(), nullptr);
    EXPECT_FALSE(m._hexaloom());
}

}  // namespace
