// A fresh start takes the live model stored in the settings file: the very first connect uses
// that model's endpoint path and model name.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "live/live_settings.h"
#include "window_fixture.h"

using namespace ovix;
using window_test::WindowTest;

namespace {

struct SavedModel {
    const char* stored;   // the settings file's live_model value, as JSON
    const char* key;      // the model the start must use
    const char* version;  // its endpoint's API version
    const char* model;    // its model name in the setup
};

void PrintTo(const SavedModel& c, std::ostream* os) { *os << c.stored; }

class StartupSavedModel : public WindowTest, public ::testing::WithParamInterface<SavedModel> {};

TEST_P(StartupSavedModel, FirstConnectUsesTheStoredModel) {
    const SavedModel& c = GetParam();
    home().write(".ovix/config.json", QByteArray("{\n  \"live_model\": ") + c.stored + "\n}");
    build(false);
    EXPECT_EQ(LIVE_MODEL_KEY.get(), c.key);
    ASSERT_TRUE(wait_connected());
    const auto first = server->connections().front();
    EXPECT_TRUE(first.target.startsWith(QStringLiteral("/ws/google.ai.generativelanguage.%1.GenerativeService."
                                                       "BidiGenerateContent?key=")
                                            .arg(QLatin1String(c.version))))
        << first.target.toStdString();
    zuvo::Json setup;
    ASSERT_TRUE(zuvo::json_parse(first.setup.toStdString(), setup));
    EXPECT_EQ(setup["setup"]["model"], std::string("models/") + c.model);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupSavedModel,
    ::testing::Values(SavedModel{"\"3.1\"", "3.1", "v1beta", "gemini-3.1-flash-live-preview"},
                      SavedModel{"\"native\"", "native", "v1alpha", "gemini-2.5-flash-native-audio-latest"},
                      SavedModel{"\"native-dec\"", "native-dec", "v1alpha",
                                 "gemini-2.5-flash-native-audio-preview-12-2025"},
                      SavedModel{"\"3.8\"", "3.8", "v1beta", "gemini-3.8-live"},
                      // Unknown values keep the default.
                      SavedModel{"\"4.0\"", "3.1", "v1beta", "gemini-3.1-flash-live-preview"},
                      SavedModel{"7", "3.1", "v1beta", "gemini-3.1-flash-live-preview"}),
    [](const ::testing::TestParamInfo<SavedModel>& info) {
        std::string name;
        for (const char* p = info.param.stored; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return "stored_" + name;
    });

}  // namespace
