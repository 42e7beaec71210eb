// Module set-up: declarations, program root, start-up lines and the model key.
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <future>
#include <thread>

#include "fixture.h"
#include "trevix/dispatch.h"
#include "zuvo/files.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/held_job.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

namespace trevix::test {
namespace {

TEST(TrevixDeclarations, MatchTheGoldenListByte_for_byte) {
    zuvo::Json golden;
    ASSERT_EQ(zuvo::read_json_file(QStringLiteral(ZUVO_TREVIX_TEST_DIR "/golden/tools.json"), golden), zuvo::StoreState::Ok);
    EXPECT_EQ(zuvo::json_dumps(ADVANCED_FEATURES_TOOLS()), zuvo::json_dumps(golden));
}

TEST(TrevixRoot, FolderOfTheModuleOrTheOneAboveKesmarModules) {
    EXPECT_EQ(_get_root("/opt/zuvo/ovix_modules/trevix.so"), "/opt/zuvo/ovix_modules");
    EXPECT_EQ(_get_root("/opt/zuvo/KESMAR_modules/trevix.so"), "/opt/zuvo");
    EXPECT_EQ(_get_root("/opt/zuvo/kesmar_modules/trevix.so"), "/opt/zuvo/kesmar_modules") << "exact case only";
}

class TrevixInit : public FeatureTest {};

TEST_F(TrevixInit, MakesTheFourFoldersAndPrintsTwoLines) {
    // The user's own folders, owner-only, in the home's data folder; nothing beside the program.
    const QString data = home().file(".local/share/zuvo");
    EXPECT_EQ(DATA_PATH(), data);
    EXPECT_EQ(mode_of(data), 0700);
    for (const char* d : {"KESMAR_memory", "KESMAR_face_data", "KESMAR_webcam", "KESMAR_assignments"}) {
        EXPECT_TRUE(QFileInfo(QDir(data).filePath(d)).isDir()) << d;
        EXPECT_EQ(mode_of(QDir(data).filePath(d)), 0700) << d;
        EXPECT_FALSE(QFileInfo::exists(QDir(root()).filePath(d))) << d;
    }
    EXPECT_EQ(MEM_FILE(), data + "/KESMAR_memory/life_memory.json");
    EXPECT_FALSE(QFileInfo::exists(MEM_FILE())) << "no data file at load";
    zuvo::test::LogCapture log;
    flags().PDF_WRITER_OK = false;
    init_advanced_features();
    flags().PDF_WRITER_OK = true;
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "[KESMARFeatures v2] Root:" + root());
    EXPECT_TRUE(QRegularExpression(R"(^\[KESMARFeatures v2\] OpenCV:(True|False) XTest:(True|False) OCR:True RL:False$)")
                    .match(lines[1]).hasMatch())
        << lines[1].toStdString();
}

TEST_F(TrevixInit, KeepsAKeyWhenGivenNoneOrEmpty) {
    init_advanced_features("zk-first-KEY1");
    init_advanced_features();
    init_advanced_features("");
    EXPECT_EQ(api_key(), "zk-first-KEY1");
    init_advanced_features("zk-second-KEY2");
    EXPECT_EQ(api_key(), "zk-second-KEY2");
}

TEST_F(TrevixInit, AFlagAskedBeforeTheLoadsProbesEndWaitsForTheirAnswer) {
    const std::thread::id test_thread = std::this_thread::get_id();
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "present facilities" : "absent facilities");
        zuvo::platform::FakeProgramRunner runner;
        if (present) runner.install("tesseract");
        zuvo::platform::set_program_runner(&runner);
        input.is_available = present;
        flags().INPUT_OK = flags().OCR_OK = !present;  // what a reader that did not wait would see
        zuvo::test::HeldJob held;
        facility_probe().set_hook(held.hook());  // held until the reader has asked
        init_module(root(), FacilityProbe::on_a_thread);
        EXPECT_NE(held.started_on(), test_thread) << "probed off the loading thread";
        std::promise<std::pair<bool, bool>> seen;
        std::thread reader([&] {
            const Flags& f = flags();
            seen.set_value({f.INPUT_OK, f.OCR_OK});
        });
        EXPECT_TRUE(zuvo::test::wait_until([&] { return facility_probe().waiting() > 0; }))
            << "the reader waits for the probe";
        held.release();
        reader.join();
        const auto [input_ok, ocr_ok] = seen.get_future().get();
        EXPECT_EQ(input_ok, present);
        EXPECT_EQ(ocr_ok, present);
        EXPECT_FALSE(flags().COM_OK) << "no Word automation here";
        EXPECT_TRUE(flags().IMAGING_OK && flags().PDF_WRITER_OK && flags().DOCX_OK);
        EXPECT_EQ(DATA_PATH(), home().file(".local/share/zuvo")) << "the folders are set before the load returns";
        facility_probe().set_hook({});
        facility_probe().wait();  // before the fakes it uses go
        zuvo::platform::set_program_runner(nullptr);
    }
    input.is_available = true;
}

TEST_F(TrevixInit, ReloadsMemoryAndFaceProfiles) {
    write(PROFILES_FILE(), R"({"asha": {"seen": 3}})");
    write(MEM_FILE(), R"({"notes": [{"id": 1, "title": "t", "content": "c", "tags": [], "created": "x"}]})");
    init_advanced_features();
    EXPECT_EQ(KESMARMemory::get_summary()["notes"], 1);
    EXPECT_EQ(FaceProfiles::profiles()["asha"]["seen"], 3);
    EXPECT_EQ(FaceProfiles::get_current_user(), "Unknown");
    write(PROFILES_FILE(), "{not json");
    FaceProfiles::load();
    EXPECT_EQ(FaceProfiles::profiles(), zuvo::Json::object());
}

TEST_F(TrevixInit, UnknownNamesAndWrongArgumentKinds) {
    EXPECT_EQ(run_feature("Save_Memory", zuvo::Json::object()), "Unknown tool: Save_Memory");
    EXPECT_THROW(run_feature("save_memory", zuvo::Json::array()), TypeError);
}

}  // namespace
}  // namespace trevix::test
