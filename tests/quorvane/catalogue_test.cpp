// Catalogue, map, names, dispatcher lookup and the argument binding of every tool.
#include <QPluginLoader>
#include <future>
#include <thread>

#include "fixture.h"
#include "quorvane_api.h"
#include "zuvo/application.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/held_job.h"

namespace {

using qtest::Json;
using qtest::OfficeTest;

TEST(Catalogue, GoldenBytes) {
    QFile golden(QStringLiteral(QUORVANE_TEST_DIR "/catalogue.golden.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const std::string want = golden.readAll().trimmed().toStdString();
    EXPECT_EQ(zuvo::json_dumps(quorvane::KESMAR_OFFICE_TOOLS()), want);
}

TEST(Catalogue, MapAndNamesHoldTheFortyInOneOrder) {
    const Json& decls = quorvane::KESMAR_OFFICE_TOOLS();
    ASSERT_EQ(decls.size(), 40u);
    const QStringList map = quorvane::office_tool_map_names();
    ASSERT_EQ(map.size(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(zuvo::qs(decls[size_t(i)]["name"].get<std::string>()), map[i]);
    EXPECT_EQ(quorvane::OFFICE_TOOL_NAMES(), QSet<QString>(map.begin(), map.end()));
    int office_docs = 0;
    for (const QString& n : map)
        if (n.startsWith("excel_") || n.startsWith("word_") || n.startsWith("ppt_")) ++office_docs;
    EXPECT_EQ(office_docs, 21);
    // No parameters: empty map and list; every list names the type of its items (a row of texts,
    // a table of text rows); hidden parameters stay hidden.
    for (const int i : {0, 4, 13, 20, 33, 38}) {
        EXPECT_EQ(decls[size_t(i)]["parameters"]["properties"], Json::object()) << i;
        EXPECT_EQ(decls[size_t(i)]["parameters"]["required"], Json::array()) << i;
    }
    EXPECT_EQ(decls[7]["parameters"]["properties"]["data"], (Json{{"type", "array"}, {"items", {{"type", "string"}}}}));
    EXPECT_EQ(decls[18]["parameters"]["properties"]["data"],
              (Json{{"type", "array"}, {"items", {{"type", "array"}, {"items", {{"type", "string"}}}}}}));
    const std::string all = zuvo::json_dumps(decls, zuvo::JsonStyle::CompactUtf8);
    EXPECT_EQ(all.find("\"template\""), std::string::npos);
    EXPECT_EQ(all.find("\"theme_color\""), std::string::npos);
    EXPECT_NE(decls[21]["description"].get<std::string>().find("KESMAR"), std::string::npos);
}

class Dispatch : public OfficeTest {};

TEST_F(Dispatch, UnknownCaseChangedAndEmptyNamesAnswerNotFound) {
    for (const char* n : {"no_such_tool", "File_Copy", "", " file_copy"})
        EXPECT_EQ(text(n), QStringLiteral("❌ Office tool nahi mila: ") + n) << n;
}

TEST_F(Dispatch, BinderTable) {
    windows.add("Calc", QRect(0, 0, 400, 300));
    struct Case {
        const char* name;
        Json args;
        bool fails;
        const char* answer;  // "" when only the outcome matters
    };
    const std::vector<Case> cases = {
        {"window_resize", {{"title", "Calc"}, {"width", 2.9}, {"height", 300}, {"x", -2.9}}, false, "✅ Calc: 2×300 @ 0,0"},
        {"window_resize", {{"title", "Calc"}, {"width", true}, {"height", 300}, {"x", 5}, {"y", 6}}, false, "✅ Calc: 1×300 @ 5,6"},
        {"window_resize", {{"title", "Calc"}, {"width", "2"}, {"height", 300}}, true, ""},
        {"window_resize", {{"title", "Calc"}, {"width", 300}}, true, ""},                   // missing required
        {"window_focus", {{"title_or_hwnd", 7}}, true, ""},                                 // text parameter given a number
        {"window_close", {{"title", "Calc"}, {"forse", true}}, true, ""},                   // unknown argument
        {"file_merge", {{"files", "a.txt"}, {"output_path", "o.txt"}}, true, ""},         // list parameter given text
        {"file_merge", {{"files", Json::array()}, {"output_path", "o.txt"}, {"merge_type", "PDF"}}, false, "❌ merge_type: text/pdf/excel"},
        {"watch_location_realtime", {{"interval_seconds", "5"}}, true, ""},
        {"watch_location_realtime", {{"interval_seconds", 2.9}}, false, "✅ Location tracking shuru hua — har 2s mein update"},
        {"watch_location_realtime", Json::object(), false, "✅ Location tracking shuru hua — har 5s mein update"},
        {"word_create_file", {{"filename", "a"}, {"template", "x"}}, false, ""},           // accepted, not declared
        {"ppt_create_presentation", {{"topic", "t"}, {"theme_color", "FF0000"}}, false, ""},
        {"word_create_file", {{"filename", 3}}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args.dump());
        const qtest::Outcome o = call(c.name, c.args);
        EXPECT_EQ(o.failed, c.fails) << o.text.toStdString();
        if (*c.answer) {
            EXPECT_EQ(o.text, QString::fromUtf8(c.answer));
        }
    }
    {
        const qtest::Outcome o = call("window_resize", {{"title", "Calc"}, {"width", -2.9}, {"height", 300}});
        EXPECT_EQ(o.text, QStringLiteral("✅ Calc: -2×300 @ 5,6")) << "toward zero; the edges stay";
    }
    // The truth of any value; "false" is a text and so true.
    write(work("seen/.dotfile"), "x");
    for (const auto& [v, shown] : std::vector<std::pair<Json, bool>>{{"false", true}, {1, true}, {0, false}, {"", false}, {false, false},
                                                                       {Json::array(), false}, {nullptr, false}}) {
        const qtest::Outcome o = call("folder_read", {{"folder_path", zuvo::u8(work("seen"))}, {"show_hidden", v}});
        EXPECT_FALSE(o.failed) << v.dump();
        EXPECT_EQ(o.text.contains(".dotfile"), shown) << v.dump();
    }
    // A non-map args value fails the call itself.
    EXPECT_TRUE(call("window_list_all", Json::array()).failed);
}

TEST_F(Dispatch, EmptyArgsRunWithDefaultsAndOfficeDocumentToolsAnswerTheirTexts) {
    EXPECT_TRUE(text("get_current_location").startsWith(QStringLiteral("📍 Current Location:")));
    EXPECT_TRUE(text("window_list_all").startsWith(QStringLiteral("🪟 0 Open Windows:")));
    EXPECT_EQ(text("excel_auto_fit"), QStringLiteral("❌ Excel open nahi hai"));
    // Without a document writer the creating tools answer their fixed text at once.
    facilities.docx = facilities.pptx = false;
    reload();
    EXPECT_TRUE(text("word_create_file").startsWith(QStringLiteral("❌ ")));
    EXPECT_TRUE(text("ppt_create_presentation", {{"topic", "x"}}).startsWith(QStringLiteral("❌ ")));
    facilities.xlsx = false;
    reload();
    EXPECT_EQ(text("excel_create_file"), quorvane::xlsx_missing_text());
    EXPECT_FALSE(quorvane::frame().HAS_XLSX);
}

TEST_F(Dispatch, LoadMakesTheOutputFoldersAndKeepsExistingOnes) {
    for (const char* d : {"Documents/KESMAR_Excel", "Documents/KESMAR_Word", "Documents/KESMAR_PPT"})
        EXPECT_TRUE(QFileInfo(home().file(d)).isDir()) << d;
    write(home().file("Documents/KESMAR_Excel/keep.xlsx"), "x");
    reload();
    EXPECT_EQ(read(home().file("Documents/KESMAR_Excel/keep.xlsx")), QByteArray("x"));
    // A file where a folder belongs fails the load.
    QDir(home().file("Documents/KESMAR_PPT")).removeRecursively();
    write(home().file("Documents/KESMAR_PPT"), "file");
    EXPECT_THROW(quorvane::load(), std::runtime_error);
}

TEST_F(Dispatch, AFrameAskedBeforeTheLoadsProbeEndsWaitsForItsAnswer) {
    zuvo::platform::FakeSyntheticInput input;
    zuvo::platform::set_synthetic_input(&input);
    quorvane::set_facility_probe({});  // the live probe, on the platform's fakes
    const std::thread::id test_thread = std::this_thread::get_id();
    const bool gui = zuvo::gui_application_exists();
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present facilities" : "absent facilities");
        input.is_available = windows.is_available = present;
        zuvo::test::HeldJob held;
        quorvane::facility_probe().set_hook(held.hook());  // held until the frame has been asked for
        quorvane::load(quorvane::FacilityProbe::on_a_thread);
        EXPECT_NE(held.started_on(), test_thread) << "probed off the loading thread";
        std::promise<quorvane::Frame> seen;
        std::thread reader([&] { seen.set_value(quorvane::frame()); });
        EXPECT_TRUE(zuvo::test::wait_until([&] { return quorvane::facility_probe().waiting() > 0; }))
            << "the reader waits for the probe";
        held.release();
        reader.join();
        const quorvane::Frame f = seen.get_future().get();
        EXPECT_EQ(f.has.keys, present);
        EXPECT_EQ(f.has.windows, present);
        EXPECT_EQ(f.has.clipboard, gui);
        EXPECT_EQ(f.HAS_GUI, present && gui);
        EXPECT_TRUE(f.HAS_XLSX && f.HAS_DOCX && f.HAS_PPTX && f.HAS_PDF);
        EXPECT_EQ(f.EXCEL_DIR, home().file("Documents/KESMAR_Excel"));
        quorvane::facility_probe().set_hook({});
        quorvane::facility_probe().wait();  // before the fakes it uses go
    }
    zuvo::platform::set_synthetic_input(nullptr);
}

TEST(Plugin, TheBuiltPluginLoadsFromTheModulesFolder) {
    QPluginLoader loader(QStringLiteral(QUORVANE_PLUGIN_FILE));
    ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
    EXPECT_EQ(loader.metaData().value("IID").toString(), QStringLiteral(QUORVANE_MODULE_IID));
    auto* m = qobject_cast<quorvane::Module*>(loader.instance());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->KESMAR_OFFICE_TOOLS().size(), 40u);
    EXPECT_TRUE(m->OFFICE_TOOL_NAMES().contains("pdf_read_file"));
    // The main window's run refreshes the record once and starts no watcher.
    m->watch_location_realtime(3);
    EXPECT_FALSE(quorvane::LocationWatcher::instance().running());
}

}  // namespace
