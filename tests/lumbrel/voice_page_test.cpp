#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <stdexcept>

#include "fixture.h"
#include "lumbrel/voice_page.h"

using namespace lumbrel;
using lumbrel_test::FakeWindow;
using lumbrel_test::Json;
using lumbrel_test::segment_on;
using lumbrel_test::segments_on;

namespace {

QPushButton* mode_button(VoicePage& page, const QString& key) {
    for (const auto& b : page.modes->_btns)
        if (b.key == key) return b.button;
    return nullptr;
}

QPushButton* button_with_text(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text().trimmed() == text) return b;
    return nullptr;
}

}  // namespace

class VoicePageTest : public lumbrel_test::PageTest {
protected:
    FakeWindow win;
};

TEST_F(VoicePageTest, BuildsQuietlyAndEmptyUntilTheFirstPublication) {
    VoicePage page(&win.bus);
    EXPECT_EQ(win.rec.total(), 0);
    EXPECT_EQ(page.s_rms->value(), 5);
    EXPECT_EQ(page.s_gain->value(), 10);
    EXPECT_EQ(page.lbl_rms->text(), "");
    EXPECT_EQ(page.mode_hint->text(), "");
    EXPECT_TRUE(page.models->_b.empty());
    EXPECT_EQ(page.orb->size(), QSize(230, 230));
    EXPECT_TRUE(segment_on(page.seg_voice, "female"));
    EXPECT_TRUE(segment_on(page.seg_persona, "ZUVO"));
}

TEST_F(VoicePageTest, RefreshShowsThePublishedState) {
    VoicePage page(&win.bus);
    win.offer_models();
    win.state()["listen_mode"] = "wake";
    win.state()["voice"] = "male";
    win.state()["persona"] = "normal";
    win.state()["model_key"] = "native";
    win.publish();
    EXPECT_EQ(page.mode_hint->text(), VoicePage::HINTS[0].second);
    EXPECT_TRUE(segment_on(page.seg_voice, "male"));
    EXPECT_TRUE(segment_on(page.seg_persona, "normal"));
    EXPECT_EQ(segments_on(page.seg_voice), 1);
    ASSERT_EQ(page.models->keys(), QStringList({"3.1", "native", "native-dec", "3.8"}));
    EXPECT_EQ(page.models->_b[1].second->text(), "●  Native Audio");
    EXPECT_EQ(page.s_rms->value(), 35);
    EXPECT_EQ(page.s_gain->value(), 25);
    EXPECT_EQ(page.lbl_rms->text(), "Threshold: 35");
    EXPECT_EQ(page.lbl_gain->text(), "Gain: 2.5x");
    // The mode bar marks the published mode like the window's own bar would.
    skelda::ModeBar ref(4);
    ref.set_mode("wake");
    EXPECT_EQ(mode_button(page, "wake")->styleSheet(), ref._btns[0].button->styleSheet());

    // A mode outside the four: no hint.
    win.state()["listen_mode"] = "sleepy";
    win.publish();
    EXPECT_EQ(page.mode_hint->text(), "");
    EXPECT_EQ(win.rec.total(), 0) << win.rec.summary();
}

TEST_F(VoicePageTest, EachListenModeShowsItsOwnDescription) {
    VoicePage page(&win.bus);
    const std::vector<std::pair<const char*, QString>> rows = {
        {"wake", "Wake Word: ZUVO sirf tab bolegi jab aap 'ZUVO' bolo (phir 30 sec tak baat-cheet chalti rahegi)."},
        {"tap", "Tap to Talk: mic band rehta hai — orb ya mic button dabao, bolo; jawab ke baad mic khud band."},
        {"continuous", "Continuous: mic hamesha on, ZUVO har baat ka jawab degi."},
        {"stop", "Stop Listening: mic band. Koi mode dabao ya mic button dabao to dobara chalu."},
    };
    for (const auto& [mode, text] : rows) {
        win.state()["listen_mode"] = mode;
        win.publish();
        EXPECT_EQ(page.mode_hint->text(), text) << mode;
    }
}

TEST_F(VoicePageTest, VoiceAndPersonaToggleOnlyForTheOtherChoice) {
    VoicePage page(&win.bus);
    win.publish();
    struct Case {
        skelda::Segmented* seg;
        const char* same;
        const char* other;
        const char* signal;
    };
    for (const Case& c : {Case{page.seg_voice, "female", "male", "voice_toggle"},
                          Case{page.seg_persona, "ZUVO", "normal", "persona_toggle"}}) {
        SCOPED_TRACE(c.signal);
        win.rec.clear();
        for (const auto& [key, b] : c.seg->_btns)
            if (key == c.same) QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(win.rec.total(), 0);
        for (const auto& [key, b] : c.seg->_btns)
            if (key == c.other) QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(win.rec.count(c.signal), 1);
        EXPECT_EQ(win.rec.total(), 1);
        // The highlight follows the published state only.
        EXPECT_TRUE(segment_on(c.seg, c.same));
    }
    win.state()["voice"] = "male";
    win.publish();
    EXPECT_TRUE(segment_on(page.seg_voice, "male"));
    EXPECT_FALSE(segment_on(page.seg_voice, "female"));
}

TEST_F(VoicePageTest, SlidersReportSensitivityAndAHeldSliderIsLeftAlone) {
    VoicePage page(&win.bus);
    win.publish();
    EXPECT_EQ(win.rec.total(), 0);  // refresh writes with the signals blocked
    page.s_gain->setValue(37);
    EXPECT_EQ(page.lbl_gain->text(), "Gain: 3.7x");
    ASSERT_EQ(win.rec.count("sens_changed"), 1);
    const QVariantList args = win.rec.of("sens_changed")[0];
    EXPECT_EQ(args[0].toInt(), 35);
    EXPECT_DOUBLE_EQ(args[1].toDouble(), 3.7);

    page.s_rms->setSliderDown(true);
    page.s_rms->setValue(80);
    win.state()["rms"] = 50;
    win.state()["gain"] = 4.0;
    win.rec.clear();
    win.publish();
    EXPECT_EQ(page.s_rms->value(), 80);
    EXPECT_EQ(page.lbl_rms->text(), "Threshold: 50");
    EXPECT_EQ(page.s_gain->value(), 40);
    EXPECT_EQ(page.lbl_gain->text(), "Gain: 4.0x");
    EXPECT_EQ(win.rec.total(), 0);
}

TEST_F(VoicePageTest, LiveLinesShowEachSideWithItsPrefix) {
    VoicePage page(&win.bus);
    page.set_live("kal ka weather", "");
    EXPECT_EQ(page.live_user->text(), "🎤 kal ka weather");
    EXPECT_EQ(page.live_ovix->text(), "");
    page.set_live("kal ka weather", "Kal dhoop rahegi");
    EXPECT_EQ(page.live_ovix->text(), "ZUVO: Kal dhoop rahegi");
    page.set_live("", "");
    EXPECT_EQ(page.live_user->text(), "");
    EXPECT_EQ(page.live_ovix->text(), "");
    page.set_orb_size(172.9);
    EXPECT_EQ(page.orb->size(), QSize(172, 172));
}

TEST_F(VoicePageTest, ModelListIsRebuiltOnlyWhenTheKeysChange) {
    VoicePage page(&win.bus);
    win.offer_models();
    win.publish();
    QPointer<RadioList> first = page.models;
    win.state()["models"][0][1] = "Renamed";
    win.state()["model_key"] = "3.8";
    win.publish();
    EXPECT_EQ(page.models, first.data());
    EXPECT_EQ(page.models->_b[3].second->text(), "●  Gemini Live 3.8");

    Json& models = win.state()["models"];
    std::swap(models[0], models[1]);
    win.publish();
    ASSERT_NE(page.models, first.data());
    EXPECT_EQ(page.models->keys(), QStringList({"native", "3.1", "native-dec", "3.8"}));
    EXPECT_GE(page._model_box->indexOf(page.models), 0);
    EXPECT_EQ(page._model_box->indexOf(first.data()), -1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QTest::mouseClick(page.models->_b[2].second, Qt::LeftButton);
    ASSERT_EQ(win.rec.count("model_pick"), 1);
    EXPECT_EQ(win.rec.of("model_pick")[0][0].toString(), "native-dec");
}

TEST_F(VoicePageTest, ClicksBecomeBusRequests) {
    VoicePage page(&win.bus);
    QTest::mouseClick(page.orb, Qt::LeftButton);
    QTest::mouseClick(page.orb, Qt::RightButton);
    ASSERT_EQ(win.rec.count("listen_mode"), 1);
    EXPECT_EQ(win.rec.of("listen_mode")[0][0].toString(), "tap");
    for (const char* key : {"wake", "stop"}) QTest::mouseClick(mode_button(page, key), Qt::LeftButton);
    ASSERT_EQ(win.rec.count("listen_mode"), 3);
    EXPECT_EQ(win.rec.of("listen_mode")[1][0].toString(), "wake");
    EXPECT_EQ(win.rec.of("listen_mode")[2][0].toString(), "stop");
    QPushButton* dev = button_with_text(page, "Mic / Speaker device chuno…");
    ASSERT_NE(dev, nullptr);
    QTest::mouseClick(dev, Qt::LeftButton);
    EXPECT_EQ(win.rec.count("mic_select"), 1);
    EXPECT_EQ(win.rec.total(), 4) << win.rec.summary();
}

TEST_F(VoicePageTest, ShowingThePageRefreshesItAndNothingWritesTheState) {
    win.offer_models();
    VoicePage page(&win.bus);
    const std::string before = win.dump();
    page.resize(1100, 800);
    page.show();
    EXPECT_EQ(page.models->_b.size(), 4u);
    EXPECT_EQ(page.lbl_rms->text(), "Threshold: 35");
    // Everything the user can do on the page leaves the state to the window.
    for (QPushButton* b : page.findChildren<QPushButton*>()) QTest::mouseClick(b, Qt::LeftButton);
    page.s_rms->setValue(90);
    page.s_gain->setValue(44);
    QTest::mouseClick(page.orb, Qt::LeftButton);
    EXPECT_GT(win.rec.total(), 5);
    EXPECT_EQ(win.dump(), before);
}

TEST_F(VoicePageTest, AFailingHandlerIsShownAsAToastNotThrown) {
    VoicePage page(&win.bus);
    QObject::connect(&win.bus, &Bus::voice_toggle, [] { throw std::runtime_error("worker band nahi hua"); });
    for (const auto& [key, b] : page.seg_voice->_btns)
        if (key == "male") QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_EQ(win.rec.count("toast"), 1);
    EXPECT_EQ(win.rec.of("toast")[0][0].toString(), "✗ worker band nahi hua");
}
