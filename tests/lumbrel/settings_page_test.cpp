#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTest>

#include "fixture.h"
#include "lumbrel/settings_page.h"

using namespace lumbrel;
using lumbrel_test::FakeWindow;
using lumbrel_test::Json;
using lumbrel_test::segment_on;
using lumbrel_test::segments_on;
using lumbrel_test::find_button;

namespace {

QPushButton* segment(skelda::Segmented* seg, const QString& key) {
    for (const auto& [k, b] : seg->_btns)
        if (k == key) return b;
    return nullptr;
}

// The session grid as (label, value) texts.
std::vector<std::pair<QString, QString>> session_rows(SettingsPage& page) {
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < page.sess->rowCount(); ++r) {
        auto* k = page.sess->itemAtPosition(r, 0);
        auto* v = page.sess->itemAtPosition(r, 1);
        if (!k || !v) continue;
        rows.emplace_back(qobject_cast<QLabel*>(k->widget())->text(), qobject_cast<QLabel*>(v->widget())->text());
    }
    return rows;
}

}  // namespace

class SettingsPageTest : public lumbrel_test::PageTest {
protected:
    FakeWindow win;
};

TEST_F(SettingsPageTest, BuildingEmitsNothingAndTakesTheBuildKeys) {
    struct Case {
        const char* name;
        std::function<void(Json&)> set;
    };
    const Case cases[] = {
        {"defaults", [](Json&) {}},
        {"everything on", [](Json& st) {
             st["edge_glow"] = false;
             st["orb_on_minimize"] = false;
             st["autostart"] = true;
             st["guardian"] = true;
             st["orb_float_size"] = 300;
             st["orb_ui_scale"] = 20;
             st["guardian_interval"] = 90;
         }},
        {"missing and odd", [](Json& st) {
             for (const char* k : {"edge_glow", "orb_on_minimize", "autostart", "guardian", "orb_float_size"}) st.erase(k);
             st["orb_ui_scale"] = "lots";
             st["guardian_interval"] = 60.7;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow w;
        c.set(w.state());
        SettingsPage page(&w.bus);
        EXPECT_EQ(w.rec.total(), 0) << w.rec.summary();
        const Json& st = w.bus.state();
        EXPECT_EQ(page.edge->isChecked(), st.value("edge_glow", true));
        EXPECT_EQ(page.chk_orbmin->isChecked(), st.value("orb_on_minimize", true));
        EXPECT_EQ(page.chk_auto->isChecked(), st.value("autostart", false));
        EXPECT_EQ(page.chk_guard->isChecked(), st.value("guardian", false));
        EXPECT_FALSE(page.top->isChecked());
        EXPECT_FALSE(page.timer->isActive());
        EXPECT_EQ(page.key_lbl->text(), "");
    }
}

TEST_F(SettingsPageTest, SlidersAndIntervalShowTheirStartingValues) {
    win.state()["orb_float_size"] = 300;
    win.state()["orb_ui_scale"] = 85;
    win.state()["guardian_interval"] = 60;
    SettingsPage page(&win.bus);
    EXPECT_EQ(page.sl_float->value(), 200);
    EXPECT_EQ(page.lbl_float->text(), "200 px");
    EXPECT_EQ(page.lbl_ui->text(), "85%");
    EXPECT_EQ(segments_on(page.seg_gint), 0);
    EXPECT_EQ(win.rec.total(), 0);

    QTest::mouseClick(segment(page.seg_gint, "45"), Qt::LeftButton);
    EXPECT_TRUE(segment_on(page.seg_gint, "45"));
    QTest::mouseClick(segment(page.seg_gint, "45"), Qt::LeftButton);
    ASSERT_EQ(win.rec.count("guardian_interval"), 2);
    EXPECT_EQ(win.rec.of("guardian_interval")[1][0], QVariant(45));

    page.sl_float->setValue(120);
    page.sl_ui->setValue(140);
    EXPECT_EQ(page.lbl_float->text(), "120 px");
    EXPECT_EQ(page.lbl_ui->text(), "140%");
    EXPECT_EQ(win.rec.of("orb_float_size"), QList<QVariantList>({{120}}));
    EXPECT_EQ(win.rec.of("orb_ui_scale"), QList<QVariantList>({{140}}));

    // Later publications leave the sliders and the interval to the user.
    win.state()["orb_float_size"] = 80;
    win.state()["guardian_interval"] = 90;
    win.publish();
    EXPECT_EQ(page.sl_float->value(), 120);
    EXPECT_TRUE(segment_on(page.seg_gint, "45"));
}

TEST_F(SettingsPageTest, EveryControlSendsItsRequest) {
    const std::string before = win.dump();
    SettingsPage page(&win.bus);
    struct Case {
        const char* button;
        const char* signal;
        QVariantList args;
    };
    const Case cases[] = {
        {"API key badlo…", "api_change", {}},
        {"Mic / Speaker…", "mic_select", {}},
        {"Voice Mode settings", "goto_", {QString("voice")}},
        {"Fullscreen", "fullscreen", {}},
        {"Orb abhi dikhao — jagah / size set karo", "orb_preview", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        win.rec.clear();
        QTest::mouseClick(find_button(page, c.button), Qt::LeftButton);
        EXPECT_EQ(win.rec.total(), 1) << win.rec.summary();
        ASSERT_EQ(win.rec.count(c.signal), 1);
        EXPECT_EQ(win.rec.of(c.signal)[0], c.args);
    }
    const std::pair<QCheckBox*, const char*> boxes[] = {{page.top, "always_on_top"},   {page.edge, "edge_glow"},
                                                        {page.chk_orbmin, "orb_on_minimize"}, {page.chk_auto, "autostart"},
                                                        {page.chk_guard, "guardian"}};
    for (const auto& [box, signal] : boxes) {
        SCOPED_TRACE(signal);
        win.rec.clear();
        const bool was = box->isChecked();
        box->click();
        ASSERT_EQ(win.rec.count(signal), 1);
        EXPECT_EQ(win.rec.of(signal)[0], QVariantList({!was}));
        EXPECT_EQ(win.rec.total(), 1);
    }
    EXPECT_EQ(win.dump(), before);  // the page asks; only the window writes the state
}

TEST_F(SettingsPageTest, ConfigFolderOpensTheSettingsFolder) {
    QDir().mkpath(home().file(".ovix"));
    lumbrel_test::UrlCatcher files("file");
    SettingsPage page(&win.bus);
    QTest::mouseClick(find_button(page, "Config folder"), Qt::LeftButton);
    ASSERT_EQ(files.urls.size(), 1);
    EXPECT_EQ(files.urls[0].toLocalFile(), QDir(home().file(".ovix")).absolutePath());
    EXPECT_EQ(win.rec.total(), 0);
}

TEST_F(SettingsPageTest, VoiceSegmentReadsFemaleThenMaleWithFemaleChosen) {
    SettingsPage page(&win.bus);
    QStringList keys, texts;
    for (const auto& [k, b] : page.seg_voice->_btns) {
        keys << k;
        texts << b->text();
    }
    EXPECT_EQ(keys, QStringList({"female", "male"}));
    EXPECT_EQ(texts, QStringList({"Female", "Male"}));
    EXPECT_TRUE(segment_on(page.seg_voice, "female"));
    EXPECT_EQ(segments_on(page.seg_voice), 1);
}

TEST_F(SettingsPageTest, VoiceAndPersonaToggleOnlyForTheOtherChoice) {
    SettingsPage page(&win.bus);
    QTest::mouseClick(segment(page.seg_voice, "female"), Qt::LeftButton);
    EXPECT_EQ(win.rec.total(), 0);
    QTest::mouseClick(segment(page.seg_voice, "male"), Qt::LeftButton);
    EXPECT_EQ(win.rec.count("voice_toggle"), 1);
    page.refresh();
    EXPECT_TRUE(segment_on(page.seg_voice, "female"));
    win.state()["voice"] = "male";
    win.publish();
    EXPECT_TRUE(segment_on(page.seg_voice, "male"));

    QTest::mouseClick(segment(page.seg_persona, "ZUVO"), Qt::LeftButton);
    QTest::mouseClick(segment(page.seg_persona, "normal"), Qt::LeftButton);
    EXPECT_EQ(win.rec.count("persona_toggle"), 1);
    EXPECT_EQ(win.rec.total(), 2);
}

TEST_F(SettingsPageTest, ModelListIsBuiltOnceAboveTheDeviceRow) {
    SettingsPage page(&win.bus);
    win.publish();
    EXPECT_TRUE(page.models->_b.empty());
    QPointer<RadioList> empty = page.models;
    EXPECT_EQ(empty.data(), page.models);

    win.offer_models();
    win.state()["model_key"] = "native";
    win.publish();
    ASSERT_EQ(page.models->keys(), QStringList({"3.1", "native", "native-dec", "3.8"}));
    EXPECT_EQ(page._mbox->indexOf(page.models), page._mbox->count() - 2);
    EXPECT_NE(page._mbox->itemAt(page._mbox->count() - 1)->layout(), nullptr);  // the pill row stays last
    EXPECT_EQ(page.models->_b[1].second->text(), "●  Native Audio");
    QPointer<RadioList> built = page.models;
    win.state()["model_key"] = "3.1";
    win.publish();
    EXPECT_EQ(page.models, built.data());
    EXPECT_EQ(page.models->_b[0].second->text(), "●  Gemini 3.1 Flash Live");
    QTest::mouseClick(page.models->_b[0].second, Qt::LeftButton);  // also the marked one
    EXPECT_EQ(win.rec.of("model_pick"), QList<QVariantList>({{QString("3.1")}}));
}

TEST_F(SettingsPageTest, SessionFactsAreRebuiltOnEveryRefresh) {
    SettingsPage page(&win.bus);
    page.refresh();
    EXPECT_EQ(page.key_lbl->text(), "API key: ✗ set nahi hai");
    using Rows = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(session_rows(page), (Rows{{"Model", "-"},
                                        {"Endpoint", "-"},
                                        {"Session #", "0"},
                                        {"Uptime", "-"},
                                        {"Resumption", "waiting…"},
                                        {"Listening mode", "continuous"}}));
    EXPECT_EQ(page.sess->count(), 12);
    QPointer<QWidget> old = page.sess->itemAtPosition(0, 1)->widget();

    win.state()["session"] = Json::parse(R"({"num": 3, "uptime": "4m 12s", "resumable": true,
        "model": "Gemini 3.1 Flash Live", "endpoint": "v1beta", "has_key": true})");
    win.state()["listen_mode"] = "tap";
    win.publish();
    EXPECT_EQ(page.key_lbl->text(), "API key: ✓ set");
    EXPECT_EQ(session_rows(page), (Rows{{"Model", "Gemini 3.1 Flash Live"},
                                        {"Endpoint", "v1beta"},
                                        {"Session #", "3"},
                                        {"Uptime", "4m 12s"},
                                        {"Resumption", "ready ✓"},
                                        {"Listening mode", "tap"}}));
    EXPECT_EQ(page.sess->count(), 12);
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(page.sess->indexOf(old.data()), -1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(win.rec.total(), 0);
}

// The page refreshes on every publication, also while hidden: one that changes nothing shown
// leaves the labels and the controls' looks as they are (a style sheet set again is parsed again).
TEST_F(SettingsPageTest, ARefreshThatChangesNothingRebuildsAndRestylesNothing) {
    SettingsPage page(&win.bus);
    page.resize(1100, 800);
    page.show();  // styles are applied to shown widgets
    page.timer->stop();
    win.state()["models"] = Json::parse(R"([["3.1", "Gemini 3.1"], ["2.5", "Gemini 2.5"]])");
    win.state()["model_key"] = "3.1";
    win.publish();
    ASSERT_EQ(page.sess->count(), 12);
    QPointer<QWidget> kept = page.sess->itemAtPosition(0, 1)->widget();
    struct Restyles : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::StyleChange) ++n;
            return false;
        }
    } restyles;
    std::vector<QWidget*> controls;
    for (QPushButton* b : page.findChildren<QPushButton*>()) {
        b->installEventFilter(&restyles);
        controls.push_back(b);
    }
    ASSERT_FALSE(controls.empty());
    win.publish();
    page.refresh();
    EXPECT_EQ(restyles.n, 0);
    EXPECT_EQ(page.sess->itemAtPosition(0, 1)->widget(), kept.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kept.isNull());
    // A fact that changes (the session's uptime, every publication) replaces its own label.
    QPointer<QWidget> uptime = page.sess->itemAtPosition(3, 1)->widget();
    win.state()["session"] = Json{{"uptime", "0m 3s"}};
    win.publish();
    EXPECT_EQ(session_rows(page)[3], (std::pair<QString, QString>("Uptime", "0m 3s")));
    EXPECT_EQ(page.sess->count(), 12);
    EXPECT_EQ(page.sess->itemAtPosition(0, 1)->widget(), kept.data());
    EXPECT_EQ(page.sess->indexOf(uptime.data()), -1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(uptime.isNull());
    // A new choice restyles the controls it moves.
    win.state()["model_key"] = "2.5";
    win.state()["voice"] = "male";
    win.publish();
    EXPECT_GT(restyles.n, 0);
    EXPECT_EQ(win.rec.total(), 0);
}

TEST_F(SettingsPageTest, RefreshUndoesWhatTheWindowDidNotCarryOut) {
    SettingsPage page(&win.bus);
    page.chk_auto->click();
    ASSERT_EQ(win.rec.of("autostart"), QList<QVariantList>({{true}}));
    page.top->click();
    win.rec.clear();
    win.publish();  // the window left "autostart" false
    EXPECT_FALSE(page.chk_auto->isChecked());
    EXPECT_TRUE(page.top->isChecked());  // never mirrored
    EXPECT_EQ(win.rec.total(), 0);

    win.state().erase("guardian");
    page.chk_guard->click();
    win.rec.clear();
    win.publish();
    EXPECT_TRUE(page.chk_guard->isChecked());  // no entry: left as the user set it
    win.state()["edge_glow"] = false;
    win.publish();
    EXPECT_FALSE(page.edge->isChecked());
    EXPECT_EQ(win.rec.total(), 0);
}

TEST_F(SettingsPageTest, TimerRunsOnlyWhileShown) {
    SettingsPage page(&win.bus);
    page.resize(1100, 800);
    page.show();
    EXPECT_TRUE(page.timer->isActive());
    EXPECT_EQ(page.timer->interval(), 1000);
    EXPECT_EQ(page.key_lbl->text(), "API key: ✗ set nahi hai");  // refreshed on show
    page.hide();
    EXPECT_FALSE(page.timer->isActive());
    // Hidden, it still follows every publication.
    win.state()["session"] = Json{{"has_key", true}};
    win.publish();
    EXPECT_EQ(page.key_lbl->text(), "API key: ✓ set");
}

TEST_F(SettingsPageTest, AnOddPublicationIsShownNotThrown) {
    SettingsPage page(&win.bus);
    win.state()["models"] = "not a list";
    win.state()["session"] = Json::array({1, 2});
    win.state()["voice"] = 5;
    win.publish();
    EXPECT_TRUE(page.models->_b.empty());
    EXPECT_EQ(session_rows(page)[0].second, "-");
    EXPECT_EQ(segments_on(page.seg_voice), 0);
    EXPECT_EQ(win.rec.count("toast"), 0);
}
