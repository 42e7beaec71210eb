// The PC control page: sliders and captions, mute, media keys, system apps, screenshot and the
// power actions, against a recording stand-in for the system actions.
#include <QTest>

#include "desk_recorder.h"
#include "fixture.h"
#include "lumbrel/pc_control_page.h"
#include "zuvo_test/wait.h"

using lumbrel::PCControlPage;
using lumbrel_test::DeskRecorder;
using zuvo::test::wait_until;

namespace {

QPushButton* button_by_text_or_tip(QWidget& w, const QString& text_or_tip) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text().trimmed() == text_or_tip || b->toolTip() == text_or_tip) return b;
    ADD_FAILURE() << "no button " << text_or_tip.toStdString();
    return nullptr;
}

QStringList texts(const QList<QVariantList>& emissions) {
    QStringList out;
    for (const QVariantList& args : emissions) out << args.value(0).toString();
    return out;
}

}  // namespace

class PCControlPageTest : public lumbrel_test::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        desk = std::make_unique<DeskRecorder>();
        win = std::make_unique<lumbrel_test::FakeWindow>();
        page = std::make_unique<PCControlPage>(&win->bus);
        page->confirm = [this](const QString& title, const QString& text) {
            questions << title + QStringLiteral(" | ") + text;
            return answer_yes;
        };
    }
    void TearDown() override {
        page.reset();
        win.reset();
        desk.reset();
        PageTest::TearDown();
    }
    QStringList toasts() const { return texts(win->rec.of(QStringLiteral("toast"))); }
    void click(const QString& name) {
        QPushButton* b = button_by_text_or_tip(*page, name);
        ASSERT_TRUE(b);
        b->click();
    }
    // Shows the page and waits for the state read to land.
    void show_and_settle() {
        page->on_show();
        ASSERT_TRUE(wait_until([&] { return !page->lbl_vol->text().endsWith(QStringLiteral("…")); }));
    }

    void show_and_settle_brightness() {
        page->on_show();
        ASSERT_TRUE(wait_until([&] { return !page->lbl_br->text().endsWith(QStringLiteral("…")); }));
    }

    std::unique_ptr<DeskRecorder> desk;
    std::unique_ptr<lumbrel_test::FakeWindow> win;
    std::unique_ptr<PCControlPage> page;
    QStringList questions;
    bool answer_yes = true;
};

TEST_F(PCControlPageTest, BeforeTheFirstShowNothingIsAskedOrShown) {
    EXPECT_EQ(page->lbl_vol->text(), QStringLiteral("Volume"));
    EXPECT_EQ(page->lbl_br->text(), QStringLiteral("Brightness"));
    EXPECT_EQ(page->btn_mute->text().trimmed(), QStringLiteral("Mute"));
    EXPECT_TRUE(page->s_vol->isEnabled());
    EXPECT_EQ(page->s_vol->value(), 0);
    EXPECT_EQ(page->s_vol->maximum(), 100);
    EXPECT_TRUE(desk->calls().isEmpty());
    EXPECT_EQ(win->rec.total(), 0);
}

TEST_F(PCControlPageTest, ShowReadsTheStateAndFillsSlidersAndCaptions) {
    struct Case {
        std::optional<int> vol, br;
        bool muted;
        const char *vol_text, *br_text, *mute_text;
    };
    const Case cases[] = {
        {42, 75, false, "Volume — 42%", "Brightness — 75%", "  Mute"},
        {0, 0, true, "Volume — 0%", "Brightness — 0%", "  Unmute"},
        {std::nullopt, std::nullopt, false, "Volume (support nahi)", "Brightness (is display par support nahi)", "  Mute"},
    };
    for (const Case& c : cases) {
        desk->volume = c.vol;
        desk->brightness = c.br;
        desk->muted = c.muted;
        desk->clear();
        page->on_show();
        EXPECT_EQ(page->lbl_vol->text(), QStringLiteral("Volume — …"));
        EXPECT_EQ(page->lbl_br->text(), QStringLiteral("Brightness — …"));
        ASSERT_TRUE(wait_until([&] { return page->lbl_vol->text() == QString::fromUtf8(c.vol_text); }));
        EXPECT_EQ(page->lbl_br->text(), QString::fromUtf8(c.br_text));
        EXPECT_EQ(page->btn_mute->text(), QString::fromUtf8(c.mute_text));
        EXPECT_EQ(page->s_vol->isEnabled(), c.vol.has_value());
        EXPECT_EQ(page->s_br->isEnabled(), c.br.has_value());
        EXPECT_EQ(page->s_vol->value(), c.vol.value_or(0));
        EXPECT_EQ(page->s_br->value(), c.br.value_or(0));
        EXPECT_EQ(desk->calls(), (QStringList{"get_volume", "get_brightness", "is_muted"}));
    }
    EXPECT_EQ(win->rec.total(), 0);  // reading the state sends nothing
}

TEST_F(PCControlPageTest, AStateReadThatThrowsLeavesTheWaitingTexts) {
    desk->volume = 30;
    show_and_settle();
    desk->throws(QStringLiteral("is_muted"));
    page->on_show();
    ASSERT_TRUE(wait_until([&] { return desk->calls().count(QStringLiteral("is_muted")) == 2; }));
    pellhand::EXEC().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->lbl_vol->text(), QStringLiteral("Volume — …"));
    EXPECT_EQ(page->lbl_br->text(), QStringLiteral("Brightness — …"));
    EXPECT_EQ(page->s_vol->value(), 30);
    EXPECT_EQ(win->rec.count(QStringLiteral("toast")), 0);
}

TEST_F(PCControlPageTest, SlidersChangeTheSystemOnlyOnRelease) {
    show_and_settle();
    desk->clear();
    // A drag from 30 to 70: captions follow every step, one set_volume at the release.
    page->s_vol->setSliderDown(true);
    for (int v = 30; v <= 70; v += 10) {
        page->s_vol->setValue(v);
        EXPECT_EQ(page->lbl_vol->text(), QStringLiteral("Volume — %1%").arg(v));
    }
    page->s_vol->setSliderDown(false);
    ASSERT_TRUE(wait_until([&] { return win->rec.count(QStringLiteral("toast")) == 1; }));
    EXPECT_EQ(desk->calls(), QStringList{"set_volume(70)"});
    EXPECT_EQ(toasts(), QStringList{"✓ set_volume ok"});

    // Keyboard and wheel steps only rewrite the caption.
    desk->clear();
    page->s_br->setFocus();
    QTest::keyClick(page->s_br, Qt::Key_Right);
    page->s_br->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(page->lbl_br->text(), QStringLiteral("Brightness — %1%").arg(page->s_br->value()));
    pellhand::EXEC().waitForDone();
    EXPECT_TRUE(desk->calls().isEmpty());

    // A failed brightness change is reported with its message.
    desk->answer(QStringLiteral("set_brightness"), {false, QStringLiteral("Brightness control nahi mila")});
    page->s_br->setSliderDown(true);
    page->s_br->setValue(5);
    page->s_br->setSliderDown(false);
    ASSERT_TRUE(wait_until([&] { return win->rec.count(QStringLiteral("toast")) == 2; }));
    EXPECT_EQ(desk->calls(), QStringList{"set_brightness(5)"});
    EXPECT_EQ(toasts().last(), QStringLiteral("✗ Brightness control nahi mila"));
}

TEST_F(PCControlPageTest, MuteToastsThenReadsTheStateAgain) {
    show_and_settle();
    desk->clear();
    desk->muted = true;
    click(QStringLiteral("Mute"));
    ASSERT_TRUE(wait_until([&] { return page->btn_mute->text() == QStringLiteral("  Unmute"); }));
    EXPECT_EQ(toasts(), QStringList{"✓ toggle_mute ok"});
    EXPECT_EQ(desk->calls(), (QStringList{"toggle_mute", "get_volume", "get_brightness", "is_muted"}));

    // A toggle that throws shows nothing, and the state is read all the same.
    desk->throws(QStringLiteral("toggle_mute"));
    desk->muted = false;
    desk->clear();
    click(QStringLiteral("Unmute"));
    ASSERT_TRUE(wait_until([&] { return page->btn_mute->text() == QStringLiteral("  Mute"); }));
    EXPECT_EQ(win->rec.count(QStringLiteral("toast")), 1);
    EXPECT_EQ(desk->calls(), (QStringList{"toggle_mute", "get_volume", "get_brightness", "is_muted"}));
}

TEST_F(PCControlPageTest, MediaKeysAndAppsRunAtOnceAndToastTheirResult) {
    const std::pair<const char*, const char*> keys[] = {{"Previous", "prevtrack"},  {"Play / Pause", "playpause"},
                                                        {"Next", "nexttrack"},      {"Volume +", "volumeup"},
                                                        {"Volume -", "volumedown"}};
    for (const auto& [tip, key] : keys) {
        desk->clear();
        click(QString::fromUtf8(tip));
        EXPECT_EQ(desk->calls(), QStringList{QStringLiteral("media_key(%1)").arg(QString::fromUtf8(key))});  // no pool hop
        EXPECT_EQ(button_by_text_or_tip(*page, QString::fromUtf8(tip))->width(), 60);
    }
    const std::pair<const char*, const char*> apps[] = {
        {"Task Manager", "task manager"}, {"Settings", "settings"},          {"Calculator", "calculator"},
        {"Notepad", "notepad"},           {"File Explorer", "explorer"},     {"Control Panel", "control panel"},
        {"Terminal", "terminal"}};
    for (const auto& [label, key] : apps) {
        desk->clear();
        click(QString::fromUtf8(label));
        EXPECT_EQ(desk->calls(), QStringList{QStringLiteral("open_app(%1)").arg(QString::fromUtf8(key))});
    }
    EXPECT_EQ(win->rec.count(QStringLiteral("toast")), 12);
    EXPECT_EQ(toasts().first(), QStringLiteral("✓ media_key ok"));

    desk->answer(QStringLiteral("open_app"), {false, QStringLiteral("Calculator is system par nahi mila")});
    desk->answer(QStringLiteral("media_key"), {true, QStringLiteral("Next dabaya")});
    click(QStringLiteral("Calculator"));
    click(QStringLiteral("Next"));
    EXPECT_EQ(toasts().mid(12), (QStringList{"✗ Calculator is system par nahi mila", "✓ Next dabaya"}));
}

TEST_F(PCControlPageTest, PowerActionsAskFirstWhereTheyMust) {
    struct Case {
        const char* label;
        const char* call;
        bool asks;
    };
    const Case cases[] = {{"Lock PC", "lock_pc", false},        {"Sleep", "sleep_pc", true},
                          {"Sign out", "sign_out", true},       {"Restart", "restart_pc", true},
                          {"Shutdown", "shutdown_pc", true},    {"Cancel shutdown", "cancel_shutdown", false}};
    for (const Case& c : cases) {
        const QString label = QString::fromUtf8(c.label);
        for (bool yes : {false, true}) {
            SCOPED_TRACE(c.label);
            desk->clear();
            questions.clear();
            win->rec.clear();
            answer_yes = yes;
            click(label);
            EXPECT_EQ(questions, c.asks ? QStringList{label + QStringLiteral(" | PC ko ") + label + QStringLiteral(" karna hai?")}
                                        : QStringList{});
            if (c.asks && !yes) {
                pellhand::EXEC().waitForDone();
                QCoreApplication::processEvents();
                EXPECT_TRUE(desk->calls().isEmpty());
                EXPECT_EQ(win->rec.total(), 0);
                continue;
            }
            ASSERT_TRUE(wait_until([&] { return win->rec.count(QStringLiteral("toast")) == 1; }));
            EXPECT_EQ(desk->calls(), QStringList{QString::fromUtf8(c.call)});
            EXPECT_EQ(toasts(), QStringList{QStringLiteral("✓ ") + QString::fromUtf8(c.call) + QStringLiteral(" ok")});
        }
    }
}

TEST_F(PCControlPageTest, ScreenshotReportsOnceAndRevealsOnlyASavedFile) {
    desk->answer(QStringLiteral("screenshot"), {true, QStringLiteral("/shots/screen_1.png")});
    click(QStringLiteral("Screenshot"));
    ASSERT_TRUE(wait_until([&] { return win->rec.count(QStringLiteral("toast")) == 1; }));
    EXPECT_EQ(toasts(), QStringList{"✓ Screenshot saved: /shots/screen_1.png"});
    EXPECT_EQ(desk->calls(), (QStringList{"screenshot", "reveal_in_explorer(/shots/screen_1.png)"}));

    desk->clear();
    desk->answer(QStringLiteral("screenshot"), {false, QStringLiteral("Screen capture nahi hua")});
    click(QStringLiteral("Screenshot"));
    ASSERT_TRUE(wait_until([&] { return win->rec.count(QStringLiteral("toast")) == 2; }));
    EXPECT_EQ(toasts().last(), QStringLiteral("✗ Screen capture nahi hua"));

    desk->throws(QStringLiteral("screenshot"));
    click(QStringLiteral("Screenshot"));
    ASSERT_TRUE(wait_until([&] { return win->rec.count(QStringLiteral("toast")) == 3; }));
    EXPECT_EQ(toasts().last(), QStringLiteral("✗ screenshot failed"));
    EXPECT_EQ(desk->calls(), (QStringList{"screenshot", "screenshot"}));  // nothing revealed
}

TEST_F(PCControlPageTest, TheLaterStateReadWins) {
    desk->volume = 10;
    page->on_show();
    pellhand::EXEC().waitForDone();  // first answer ready, not yet delivered
    desk->volume = 90;
    page->on_show();
    ASSERT_TRUE(wait_until([&] { return page->lbl_vol->text() == QStringLiteral("Volume — 90%"); }));
    pellhand::EXEC().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->s_vol->value(), 90);
}

TEST_F(PCControlPageTest, AStateReadLeavesAHeldSliderAlone) {
    desk->volume = 20;
    desk->brightness = 30;
    page->s_vol->setSliderDown(true);
    page->s_vol->setValue(55);
    show_and_settle_brightness();
    EXPECT_EQ(page->s_vol->value(), 55);
    EXPECT_EQ(page->lbl_vol->text(), QStringLiteral("Volume — 55%"));
    EXPECT_EQ(page->s_br->value(), 30);
    EXPECT_EQ(page->lbl_br->text(), QStringLiteral("Brightness — 30%"));
    page->s_vol->setSliderDown(false);
    ASSERT_TRUE(wait_until([&] { return desk->calls().contains(QStringLiteral("set_volume(55)")); }));
}
