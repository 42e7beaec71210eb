// The model's face of the module: declarations, tool map, _p and the dispatcher.
#include <future>
#include <thread>

#include "fixture.h"
#include "zuvo/json.h"
#include "zuvo_test/held_job.h"
#include "zuvo_test/wait.h"

namespace pelloway::test {
namespace {

using zuvo::Json;
using Tools = PellowayTest;

TEST(Declarations, GoldenBytes) {
    const std::string expected =
        R"([{"name": "find_and_send_file", "description": "File dhoondh\u043e (C drive, D drive, OneDrive \u2014 sabhi jagah) aur WhatsApp pe bhejo. Commands: 'report.pdf Dorvin ko bhejo', 'D drive budget.xlsx Tesmo ko bhejo', 'Downloads ki latest PDF Lunet ko send karo'", "parameters": {"type": "object", "properties": {"contact": {"type": "string"}, "filename": {"type": "string"}, "folder": {"type": "string"}, "file_type": {"type": "string"}, "caption": {"type": "string"}, "newest": {"type": "boolean"}}, "required": ["contact"]}}, )"
        R"({"name": "find_file", "description": "File dhoondh\u043e \u2014 C/D/OneDrive sabhi jagah. Path bhi batata hai.", "parameters": {"type": "object", "properties": {"filename": {"type": "string"}, "folder": {"type": "string"}, "file_type": {"type": "string"}, "newest": {"type": "boolean"}}}}, )"
        R"({"name": "wa_send_file", "description": "Specific file WhatsApp pe bhejo", "parameters": {"type": "object", "properties": {"contact": {"type": "string"}, "filepath": {"type": "string"}, "filename": {"type": "string"}, "folder": {"type": "string"}, "file_type": {"type": "string"}, "caption": {"type": "string"}}, "required": ["contact"]}}, )"
        R"({"name": "wa_send_newest_file", "description": "Folder ki sabse naya file WhatsApp pe bhejo", "parameters": {"type": "object", "properties": {"contact": {"type": "string"}, "folder": {"type": "string"}, "file_type": {"type": "string"}, "caption": {"type": "string"}}, "required": ["contact"]}}])";
    EXPECT_EQ(zuvo::json_dumps(WA_FILE_TOOL_DECLARATIONS()), expected);
    EXPECT_EQ(WA_FILE_TOOL_MAP(), QStringList({"find_and_send_file", "find_file", "wa_send_file", "wa_send_newest_file"}));
}

TEST(Declarations, ParameterBlocks) {
    const Json bare = Json::parse(R"({"type": "object", "properties": {"a": {"type": "string"}}})");
    EXPECT_EQ(_p({{"a", "string"}}), bare);
    EXPECT_EQ(_p({{"a", "string"}}, Json::array()), bare);
    EXPECT_EQ(zuvo::json_dumps(_p({{"b", "boolean"}, {"a", "string"}}, Json::array({"a"}))),
              R"({"type": "object", "properties": {"b": {"type": "boolean"}, "a": {"type": "string"}}, "required": ["a"]})");
    EXPECT_THROW(_p({{"a", "string"}}, "a"), std::invalid_argument);
}

struct Outcome {
    std::optional<QString> done, failed;
};

class Dispatch : public PellowayTest {
protected:
    Outcome call(Pelloway& p, const QString& name, const Json& args) {
        auto out = std::make_shared<Outcome>();
        p.wa_file_dispatch(name, args, &context, [out](const QString& r) { out->done = r; },
                           [out](const QString& e) { out->failed = e; });
        EXPECT_TRUE(zuvo::test::wait_until([&] { return out->done || out->failed; }, 20000));
        return *out;
    }
    QObject context;
};

TEST_F(Dispatch, RepliesBindingErrorsAndUnknownNames) {
    const auto p = make();
    const struct {
        const char* name;
        Json args;
        std::optional<QString> done;
        QString failed;  // a part of the error text
    } cases[] = {
        {"wa_send_multiple_files", Json::parse(R"({"contact": "Ravi", "filepaths": ["/a.pdf"]})"),
         QString("❌ Tool nahi mila: wa_send_multiple_files"), {}},
        {"find_file", Json::object(), QString("❌ File nahi mili: koi bhi\n   Searched drives: \n   Sahi naam ya folder batao"), {}},
        {"find_and_send_file", Json::parse(R"({"contact": "Ravi", "newest": "no", "folder": "Downloads"})"),
         QString("❌ Downloads mein koi  file nahi mili"), {}},
        {"find_file", Json::parse(R"({"name": "x"})"), std::nullopt, "find_file() got an unexpected keyword argument 'name'"},
        {"wa_send_file", Json::object(), std::nullopt, "missing 1 required argument"},
        {"find_file", Json::parse(R"({"filename": null})"), std::nullopt, "argument 'filename' must be"},
        {"find_file", Json::parse(R"({"filename": 5})"), std::nullopt, "argument 'filename' must be"},
        {"wa_send_newest_file", Json::parse(R"({"contact": "R", "folder": ["Downloads"]})"), std::nullopt, "argument 'folder'"},
        {"find_file", Json("filename"), std::nullopt, "must be a mapping"},
    };
    for (const auto& c : cases) {
        const Outcome o = call(*p, c.name, c.args);
        EXPECT_EQ(o.done, c.done) << c.name << " " << c.args.dump();
        if (!c.done) {
            ASSERT_TRUE(o.failed) << c.name << " " << c.args.dump();
            EXPECT_TRUE(o.failed->contains(c.failed)) << o.failed->toStdString();
        }
    }
    EXPECT_TRUE(timeline.events().isEmpty());
}

TEST_F(Dispatch, AToolCalledBeforeTheLoadsProbeEndsWaitsForItsAnswer) {
    const std::thread::id test_thread = std::this_thread::get_id();
    const QString missing = home().file("Documents/gone.pdf");
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present facilities" : "absent facilities");
        input.is_available = windows.is_available = present;
        zuvo::test::HeldJob held;
        set_facility_probe_hook(held.hook());  // held until the tool has been called
        Pelloway p(FacilityProbe::on_a_thread);
        EXPECT_NE(held.started_on(), test_thread) << "probed off the making thread";
        std::promise<QString> answer;
        std::thread tool([&] {
            p.wa_file_dispatch(
                "wa_send_file", {{"contact", "Ravi"}, {"filepath", zuvo::u8(missing)}}, nullptr,
                [&](const QString& r) { answer.set_value(r); },
                [&](const QString& e) { answer.set_value("failed: " + e); });
        });
        EXPECT_TRUE(zuvo::test::wait_until([&] { return p.facility_probe().waiting() > 0; }))
            << "the reader waits for the probe";
        held.release();
        tool.join();
        EXPECT_EQ(answer.get_future().get(),
                  present ? "❌ File nahi mili: " + missing : QString("❌ libxtst6 install nahi hai"));
        EXPECT_EQ(p.HAS_GUI, present);
        EXPECT_EQ(p.HAS_GW, present);
        set_facility_probe_hook({});
    }
    EXPECT_TRUE(timeline.events().isEmpty());
}

TEST_F(Dispatch, AnErrorInsideASendReachesFailed) {
    open_messenger();
    const QString path = file("Documents/a.pdf");
    input.failing.insert("chord");
    const auto p = make();
    const Outcome o = call(*p, "wa_send_file", {{"contact", "Ravi"}, {"filepath", zuvo::u8(path)}});
    EXPECT_FALSE(o.done);
    ASSERT_TRUE(o.failed);
    EXPECT_EQ(*o.failed, "ctrl+f: scripted failure");
}

TEST_F(Dispatch, SendsNeverInterleave) {
    open_messenger();
    const QString path = file("Documents/a.pdf", 1024);
    clock.real_pause_us = 300;
    const auto p = make();
    auto replies = std::make_shared<QStringList>();
    const Json args = {{"contact", "Ravi"}, {"filepath", zuvo::u8(path)}};
    for (int i = 0; i < 2; ++i)
        p->wa_file_dispatch("wa_send_file", args, &context, [replies](const QString& r) { *replies << r; });
    // A search meanwhile is not held up behind the sends.
    Outcome search = call(*p, "find_file", {{"filename", "a"}});
    EXPECT_TRUE(search.done && search.done->startsWith("📁 1 file(s) mili:")) << search.done.value_or("").toStdString();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return replies->size() == 2; }, 20000));
    const QString sent = "✅ File bhej di!\n   📎 a.pdf (1 KB)\n   👤 To: Ravi";
    EXPECT_EQ(*replies, QStringList({sent, sent}));
    QStringList one = {"list", "restore WhatsApp", "wait 0.3", "activate WhatsApp", "maximize WhatsApp", "wait 1.0",
                       "wait 0.8", "active", "key ctrl+f", "wait 1.2", "key ctrl+a", "wait 0.15", "key delete", "wait 0.2",
                       "active", "layout WhatsApp 04090409", "wait 0.05", "clip text Ravi", "key ctrl+v", "wait 2.8",
                       "key down", "wait 0.5", "key enter", "wait 2.0", "wait 0.5", "wait 1.0",
                       "clip files " + QUrl::fromLocalFile(path).toString(), "wait 0.5", "click 1152,993", "wait 0.5",
                       "key ctrl+v", "wait 2.5", "key enter", "wait 1.2"};
    EXPECT_EQ(timeline.events(), one + one);
}

}  // namespace
}  // namespace pelloway::test
