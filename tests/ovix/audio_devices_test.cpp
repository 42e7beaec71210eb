// Choosing the microphone by name, and the device listing.
#include <gtest/gtest.h>

#include "audio/devices.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

using namespace ovix;
using zuvo::test::FakeAudio;

namespace {

class AudioDevices : public zuvo::test::HomeTest {
protected:
    std::shared_ptr<FakeAudio> fake = FakeAudio::create();
};

struct Dev {
    const char* name;
    int inputs;
    double rate;
};

}  // namespace

TEST_F(AudioDevices, BestMicrophoneByName) {
    struct Case {
        std::vector<Dev> devices;
        std::optional<int> best;
    };
    const Case cases[] = {
        // 3 against 2 + 2 + 2 + 1
        {{{"Microphone (Realtek Audio)", 2, 44100}, {"Headset Microphone (USB Audio)", 1, 16000}}, 1},
        // excluded names never win, whatever they score; output-only devices are skipped
        {{{"Stereo Mix (Realtek Audio)", 2, 48000}, {"Microphone (Virtual Audio Cable)", 2, 48000},
          {"Speakers (USB Audio)", 2, 48000}, {"Line In", 1, 22050}, {"USB Headset", 0, 48000}},
         3},
        // equal scores: the lower index
        {{{"USB Mic A", 1, 48000}, {"USB Mic B", 1, 48000}}, 0},
        // no preferred word: the first with a preferred rate, else the first usable one
        {{{"Line In", 1, 22050}, {"Rear Jack", 1, 44100.0}, {"Front Jack", 1, 48000}}, 1},
        {{{"Line In", 1, 44101}, {"Rear Jack", 1, 22050}}, 0},
        // each word counts once; "headphones" holds "headphone"
        {{{"Mic mic microphone microphone", 1, 8000}, {"Headphones", 1, 8000}, {"USB Webcam", 1, 8000}}, 2},
        // nothing usable
        {{{"Stereo Mix", 2, 48000}, {"HDMI Output", 0, 48000}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto f = FakeAudio::create();
        for (const auto& d : c.devices) f->add_device(d.name, d.inputs, 2, d.rate);
        zuvo::test::LogCapture log;
        EXPECT_EQ(_get_best_mic_device(*f), c.best) << (c.devices.empty() ? "none" : c.devices[0].name);
        if (c.best) {
            const QString expected = QStringLiteral("[MIC] Auto-selected: [%1] ").arg(*c.best) +
                                     QString::fromUtf8(c.devices[size_t(*c.best)].name);
            EXPECT_TRUE(log.lines().contains(expected)) << log.lines().join("\n").toStdString();
        } else {
            EXPECT_FALSE(log.contains("Auto-selected"));
        }
    }
}

TEST_F(AudioDevices, QueryFailureReachesTheCaller) {
    fake->add_device("USB Mic", 1, 0);
    fake->fail_device_queries(true);
    EXPECT_THROW(_get_best_mic_device(*fake), zuvo::platform::AudioError);
    EXPECT_THROW(audio_device_lines(*fake), zuvo::platform::AudioError);
}

TEST_F(AudioDevices, ListingFormat) {
    for (int i = 0; i < 124; ++i) {
        const bool in = i == 3 || i == 12 || i == 123;
        const bool out = i == 5 || i == 12;
        fake->add_device(i == 12 ? "Duplex ✓ Card" : "Device " + std::to_string(i), in ? 2 : 0, out ? 2 : 0);
    }
    fake->set_default_input(12);
    fake->set_default_output(5);
    const QStringList expected = {
        "",
        "=== MICROPHONES ===",
        "  [ 3] Device 3",
        "  [12] Duplex ✓ Card ← DEFAULT",
        "  [123] Device 123",
        "",
        "=== SPEAKERS ===",
        "  [ 5] Device 5 ← DEFAULT",
        "  [12] Duplex ✓ Card",
    };
    EXPECT_EQ(audio_device_lines(*fake), expected);
}

TEST_F(AudioDevices, ListingWithoutDevicesPrintsTheHeadingsOnly) {
    const QStringList expected = {"", "=== MICROPHONES ===", "", "=== SPEAKERS ==="};
    EXPECT_EQ(audio_device_lines(*fake), expected);
}

// This machine has no sound card: PortAudio finds no device or only null ones, and the
// listing still works.
TEST_F(AudioDevices, ListingOnThisMachine) {
    auto pa = zuvo::platform::make_portaudio_backend();
    QStringList lines;
    try {
        lines = audio_device_lines(*pa);
    } catch (const zuvo::platform::AudioError& e) {
        GTEST_SKIP() << "PortAudio did not start: " << e.what();
    }
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "=== MICROPHONES ===");
    EXPECT_TRUE(lines.contains("=== SPEAKERS ==="));
    EXPECT_NO_THROW(_get_best_mic_device(*pa));
}
