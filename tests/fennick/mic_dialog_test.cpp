#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "fennick/mic_select_dialog.h"
#include "zuvo_test/fake_audio.h"

using fennick::MicSelectDialog;

namespace {

QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

class MicDialog : public ::testing::Test {
protected:
    void SetUp() override {
        audio = zuvo::test::FakeAudio::create();
        audio->add_device("Built-in Mic", 2, 0);         // 0
        audio->add_device("USB Headset", 1, 2);          // 1
        audio->add_device("HDMI Out", 0, 8);             // 2
        audio->add_device("Null Sink", 0, 0);            // 3
        audio->add_device("Speakers (Realtek)", 0, 2);   // 4
        audio->add_device("Webcam Mic ✓", 1, 0);         // 5
        audio->set_default_input(1);
        audio->set_default_output(4);
        zuvo::platform::set_audio_backend(audio);
    }
    void TearDown() override { zuvo::platform::set_audio_backend(nullptr); }
    std::shared_ptr<zuvo::test::FakeAudio> audio;
};

}  // namespace

TEST_F(MicDialog, ListsDevicesByDirectionInIndexOrder) {
    MicSelectDialog d;
    EXPECT_EQ(d.windowTitle(), "Select Audio Devices");
    EXPECT_EQ(items(d.mic_combo), (QStringList{"[0] Built-in Mic", "[1] USB Headset", "[5] Webcam Mic ✓"}));
    EXPECT_EQ(items(d.spk_combo), (QStringList{"[1] USB Headset", "[2] HDMI Out", "[4] Speakers (Realtek)"}));
    EXPECT_EQ(d.mic_combo->itemData(2).toInt(), 5);
    EXPECT_EQ(d.spk_combo->itemData(0).toInt(), 1);
    // The defaults are preselected when nothing is passed.
    EXPECT_EQ(d.mic_combo->currentData().toInt(), 1);
    EXPECT_EQ(d.spk_combo->currentData().toInt(), 4);
    EXPECT_EQ(d.info_label()->text(), "Mic Sensitivity: RMS threshold = 35\nGain = 2.5x amplification");
    EXPECT_TRUE(d.confirm_button()->isEnabled());
}

TEST_F(MicDialog, PreselectionTable) {
    struct Case {
        std::optional<int> mic, spk;
        int want_mic, want_spk;
    };
    const std::vector<Case> cases = {
        {5, 2, 5, 2},
        {0, std::nullopt, 0, 4},  // 0 counts as set
        {2, 1, 0, 1},             // output-only as mic: first input item; speaker unaffected
        {9, 9, 0, 1},             // gone: first of each list
    };
    for (const Case& c : cases) {
        MicSelectDialog d(nullptr, c.mic, c.spk, 50, 3.0);
        EXPECT_EQ(d.mic_combo->currentData().toInt(), c.want_mic);
        EXPECT_EQ(d.spk_combo->currentData().toInt(), c.want_spk);
        EXPECT_EQ(d.info_label()->text(), "Mic Sensitivity: RMS threshold = 50\nGain = 3.0x amplification");
    }
}

TEST_F(MicDialog, ConfirmEmitsOnceBeforeClosingCancelEmitsNothing) {
    MicSelectDialog d(nullptr, 5, 2);
    QSignalSpy spy(&d, &MicSelectDialog::sig_devices_set);
    bool open_during_signal = false;
    QObject::connect(&d, &MicSelectDialog::sig_devices_set, [&] { open_during_signal = d.result() == 0 && d.isVisible(); });
    d.show();
    d.spk_combo->setCurrentIndex(2);
    QTest::mouseClick(d.confirm_button(), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 5);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 4);
    EXPECT_TRUE(open_during_signal);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    MicSelectDialog c;
    QSignalSpy none(&c, &MicSelectDialog::sig_devices_set);
    c.show();
    QTest::keyClick(&c, Qt::Key_Escape);
    c.reject();
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(c.result(), QDialog::Rejected);
}

TEST_F(MicDialog, FailedQueryOrEmptyListIsToldAndCannotConfirm) {
    audio->fail_device_queries(true);
    MicSelectDialog d;
    EXPECT_EQ(d.mic_combo->count(), 0);
    EXPECT_FALSE(d.problem_label()->isHidden());
    EXPECT_TRUE(d.problem_label()->text().startsWith("⚠ Audio devices nahi mil paaye"));
    EXPECT_FALSE(d.confirm_button()->isEnabled());
    QSignalSpy spy(&d, &MicSelectDialog::sig_devices_set);
    d.accept();
    EXPECT_EQ(spy.count(), 0);

    audio->fail_device_queries(false);
    auto only_out = zuvo::test::FakeAudio::create();
    only_out->add_device("Speakers", 0, 2);
    zuvo::platform::set_audio_backend(only_out);
    MicSelectDialog e;
    EXPECT_EQ(e.spk_combo->count(), 1);
    EXPECT_FALSE(e.confirm_button()->isEnabled());
    EXPECT_EQ(e.problem_label()->text(), "⚠ Koi microphone nahi mila.");
}
