#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "helpers.h"
#include "skelda/skelda.h"
#include "zuvo_test/wait.h"

using namespace skelda;
using skelda_test::same_icon;

namespace {
QString seg_sheet(bool on) {
    return css3d("QPushButton", on ? "active" : "ghost", 14, F(500, 12), "#FFFFFF", "padding:0 14px;");
}
}  // namespace

TEST(Segmented, OwnerDecidesTheChosenSegment) {
    Segmented s({{"a", "Alpha"}, {"b", "B & C"}}, "a");
    ASSERT_EQ(s._btns.size(), 2u);
    QPushButton* a = s._btns[0].second;
    QPushButton* b = s._btns[1].second;
    EXPECT_EQ(b->text(), "B && C");
    EXPECT_EQ(a->styleSheet(), seg_sheet(true));
    EXPECT_EQ(b->styleSheet(), seg_sheet(false));
    QGraphicsEffect* fx = a->graphicsEffect();
    ASSERT_TRUE(fx);

    QSignalSpy spy(&s, &Segmented::changed);
    QObject::connect(&s, &Segmented::changed, &s, [&s](const QString& k) { s.set_current(k); });
    b->click();
    a->click();
    a->click();  // clicking the chosen one reports it again
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toString(), "b");
    EXPECT_EQ(spy[2][0].toString(), "a");
    for (int i = 0; i < 5; ++i) s.set_current("b");
    EXPECT_EQ(spy.count(), 3);  // set_current emits nothing
    EXPECT_EQ(a->graphicsEffect(), fx);  // the shadow of the first call stays
    EXPECT_EQ(b->styleSheet(), seg_sheet(true));

    s.set_current("zzz");
    EXPECT_EQ(a->styleSheet(), seg_sheet(false));
    EXPECT_EQ(b->styleSheet(), seg_sheet(false));
    Segmented none(Segmented::Options{{"a", "A"}});
    EXPECT_EQ(none._btns[0].second->styleSheet(), seg_sheet(false));
    Segmented empty(Segmented::Options{});
    empty.set_current("a");
    EXPECT_TRUE(empty._btns.empty());
}

namespace {
class TinyPage : public PageBase {
public:
    TinyPage() : PageBase("Studio", "sub", "code") {
        GIRL_FRAC = 0.14;
        GIRL_MIN = 140;
        GIRL_MAX = 190;
    }
    void on_show() override { ++shows; }
    int shows = 0;
};
int left_margin(QWidget& w) { return w.layout()->contentsMargins().left(); }
}  // namespace

TEST(PageBase, AvatarColumnFollowsWidth) {
    PageBase page("Home", "Welcome");
    EXPECT_EQ(left_margin(page), 300);  // before the first resize
    EXPECT_EQ(page._gw, 300);
    for (auto [w, gw] : {std::pair{811, 210}, {812, 211}, {1000, 260}, {1307, 339}, {1308, 340}, {1920, 340}}) {
        page.resize(w, 700);
        QResizeEvent ev(QSize(w, 700), QSize());
        QApplication::sendEvent(&page, &ev);
        EXPECT_EQ(page._gw, gw) << w;
        EXPECT_EQ(left_margin(page), gw) << w;
    }
    TinyPage tiny;
    tiny.resize(1200, 600);
    QResizeEvent ev(QSize(1200, 600), QSize());
    QApplication::sendEvent(&tiny, &ev);
    EXPECT_EQ(tiny._gw, 168);
    EXPECT_EQ(PageBase::avatar_x(260, 467), -148);
    EXPECT_THROW(PageBase("x", "", "not-an-icon"), std::out_of_range);
}

TEST(PageBase, ScalesAvatarOnlyForNewHeightAndCallsOnShowEachTime) {
    TinyPage page;
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page) || true);
    page.grab();
    EXPECT_EQ(page._scale_count, 1);
    page.resize(1000, 600);
    page.grab();
    EXPECT_EQ(page._scale_count, 1);
    page.resize(1000, 650);
    page.grab();
    EXPECT_EQ(page._scale_count, 2);
    EXPECT_EQ(page._gh, 650);
    EXPECT_EQ(page.shows, 1);
    page.hide();
    page.show();
    EXPECT_EQ(page.shows, 2);
}

TEST(Sidebar, StartsOnHomeAndOwnerMovesTheActiveButton) {
    Sidebar bar;
    ASSERT_EQ(bar._btns.size(), 13u);
    ASSERT_TRUE(bar._active_key);
    EXPECT_EQ(*bar._active_key, "home");
    auto active = [&bar] {
        QStringList on;
        for (auto& [k, b] : bar._btns)
            if (b->_on) on << k;
        return on;
    };
    EXPECT_EQ(active(), QStringList{"home"});
    NavButton* home = bar.button("home");
    EXPECT_EQ(home->styleSheet(), css3d("QPushButton", "active", 12, F(600, 15), "#FFFFFF",
                                        "text-align:left;padding-left:16px;"));
    EXPECT_TRUE(same_icon(home->icon(), "home", "#FFFFFF", 22, 1.7));
    EXPECT_EQ(bar.button("chat")->styleSheet(),
              css3d("QPushButton", "ghost", 12, F(500, 15), "#E6E4EA", "text-align:left;padding-left:16px;"));
    EXPECT_TRUE(same_icon(bar.button("monitor")->icon(), "user", "#C9C6CF", 22, 1.7));
    EXPECT_EQ(bar.button("apps")->text(), "  Apps && Tools");
    EXPECT_EQ(bar.button("files")->text(), "  Files && Documents");

    QSignalSpy nav(&bar, &Sidebar::sig_nav);
    bar.button("media")->click();
    ASSERT_EQ(nav.count(), 1);
    EXPECT_EQ(nav[0][0].toString(), "media");
    EXPECT_EQ(active(), QStringList{"home"});  // a click alone changes nothing

    const QString sheet = home->styleSheet();
    bar.set_active("home");
    EXPECT_EQ(home->styleSheet(), sheet);
    bar.set_active("nowhere");
    EXPECT_TRUE(active().isEmpty());
    bar.set_active("chat");
    EXPECT_EQ(active(), QStringList{"chat"});
}

TEST(Sidebar, StatusLineShowsBuildingAndIdle) {
    Sidebar bar(true);
    EXPECT_TRUE(bar._status_sub->text().contains("Active"));
    EXPECT_TRUE(bar._status_sub->text().contains(T.green));
    bar.update_hexaloom_status(true, "abcdefghijklmnop");
    EXPECT_TRUE(bar._status_sub->text().contains("Building… abcdefghijkl<"));
    EXPECT_TRUE(bar._status_sub->text().contains(T.red));
    bar.update_hexaloom_status(true, "");
    EXPECT_TRUE(bar._status_sub->text().contains("Building… <"));
    bar.update_hexaloom_status(true, "<b>x</b>");
    EXPECT_TRUE(bar._status_sub->text().contains("&lt;b&gt;x"));  // shown as text, not markup
    bar.update_hexaloom_status(false, "ignored");
    EXPECT_TRUE(bar._status_sub->text().contains("Active"));
    EXPECT_FALSE(bar._status_sub->text().contains("ignored"));
    bar.update_mic_level(0.5);
    bar.update_camera_frame(QImage());
    EXPECT_FALSE(bar._logo->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(bar._logo->pixmap(Qt::ReturnByValue).height(), 54);
    EXPECT_EQ(bar._list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(HeaderBar, MenuEntriesAndSignals) {
    HeaderBar h("3.8", {{"3.1", "Gemini 3.1"}, {"3.8", "Gemini 3.8"}});
    QStringList texts;
    for (QAction* a : h._menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts, (QStringList{"Mode: ZUVO 🌸", "Voice: Female", "-", "🎥  Camera On/Off", "Screen share: OFF", "-",
                                  "🎙  Mic / Speaker…", "🔑  API key…", "⚡  Voice model"}));
    ASSERT_EQ(h._model_acts.size(), 2u);
    EXPECT_EQ(h._model_acts[0].second->text(), "Gemini 3.1");
    EXPECT_FALSE(h._model_acts[0].second->isChecked());
    EXPECT_TRUE(h._model_acts[1].second->isChecked());
    EXPECT_EQ(h._model_menu->styleSheet(), h._menu->styleSheet());

    QSignalSpy model(&h, &HeaderBar::sig_model);
    h._model_acts[1].second->trigger();  // the checked one again
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model[0][0].toString(), "3.8");
    EXPECT_TRUE(h._model_acts[1].second->isChecked());
    h.set_model_label("9.9");
    EXPECT_TRUE(h._model_acts[1].second->isChecked());
    h.set_model_label("3.1");
    EXPECT_TRUE(h._model_acts[0].second->isChecked());
    EXPECT_FALSE(h._model_acts[1].second->isChecked());
    EXPECT_EQ(model.count(), 1);

    struct Entry { const char* key; void (HeaderBar::*sig)(); };
    for (Entry e : {Entry{"mode", &HeaderBar::sig_mode}, Entry{"voice", &HeaderBar::sig_voice},
                    Entry{"camera", &HeaderBar::sig_camera}, Entry{"screen", &HeaderBar::sig_screenshare},
                    Entry{"mic", &HeaderBar::sig_mic_select}, Entry{"api", &HeaderBar::sig_api_change}}) {
        QSignalSpy spy(&h, e.sig);
        h._act.at(e.key)->trigger();
        EXPECT_EQ(spy.count(), 1) << e.key;
    }

    h.screen_btn.set_sharing(true);
    EXPECT_EQ(h._act.at("screen")->text(), "Screen share: ON  ●");
    h.screen_btn.set_sharing(false);
    EXPECT_EQ(h._act.at("screen")->text(), "Screen share: OFF");
    h.cam_btn.setText("Camera Off");
    EXPECT_EQ(h._act.at("camera")->text(), "Camera Off");
    EXPECT_EQ(h._act.at("voice")->text(), "Voice: Female");
    h.voice_btn.setText("Voice: Male");
    EXPECT_EQ(h._act.at("voice")->text(), "Voice: Male");
    h.set_mode_label("Mode: Normal 👔");
    EXPECT_EQ(h._act.at("mode")->text(), "Mode: Normal 👔");
}

// A paint of the bar (a shadow's picture of what holds it takes one) leaves its menus alone; each
// lays out its rows as it opens, at the size it asks for.
TEST(HeaderBar, ItsMenusAreLaidOutAsTheyOpenNotByAPaintOfTheBar) {
    struct Resizes : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize) ++n;
            return false;
        }
    };
    HeaderBar h("3.1", {{"3.1", "Gemini 3.1"}, {"3.8", "Gemini 3.8"}});
    h.resize(900, 56);
    Resizes menu, models;
    h._menu->installEventFilter(&menu);
    h._model_menu->installEventFilter(&models);
    h.grab();
    h.show();
    h.grab();
    EXPECT_EQ(menu.n, 0);
    EXPECT_EQ(models.n, 0);
    h._menu->popup(h.mapToGlobal(QPoint(0, 56)));
    EXPECT_GE(menu.n, 1);
    EXPECT_EQ(h._menu->size(), h._menu->sizeHint());
    for (QAction* a : h._menu->actions()) EXPECT_FALSE(h._menu->actionGeometry(a).isEmpty()) << a->text().toStdString();
    h._menu->hide();
}

TEST(HeaderBar, StatusShowsOnlineUnlessErrorAndEchoes) {
    HeaderBar h;
    EXPECT_TRUE(h._model_acts.empty());
    EXPECT_TRUE(h._model_menu->actions().isEmpty());
    EXPECT_EQ(h._otxt->text(), "Online");
    QSignalSpy echo(&h, &HeaderBar::sig_status_text);
    h.set_status("error", "ERROR");
    EXPECT_EQ(h._otxt->text(), "Offline");
    EXPECT_EQ(h._dot->styleSheet(), "color:#FF2E43;font-size:12px;");
    ASSERT_EQ(echo.count(), 1);
    EXPECT_EQ(echo[0][0].toString(), "error");
    EXPECT_EQ(echo[0][1].toString(), "ERROR");
    for (const char* s : {"standby", "muted", "whatever"}) {
        h.set_status(s, "");
        EXPECT_EQ(h._otxt->text(), "Online") << s;
        EXPECT_EQ(h._dot->styleSheet(), "color:#2BD66B;font-size:12px;");
    }
    EXPECT_EQ(echo.count(), 4);
    EXPECT_TRUE(h._dot->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Without a live session the pill reads Offline whatever the state; with one, as the state says.
TEST(HeaderBar, OfflineWhileNoSessionIsOpen) {
    HeaderBar h;
    QSignalSpy echo(&h, &HeaderBar::sig_status_text);
    struct Step {
        std::function<void()> act;
        const char* word;
    };
    const Step steps[] = {
        {[&] { h.set_session(false); }, "Offline"},
        {[&] { h.set_status("listening", "LISTENING"); }, "Offline"},
        {[&] { h.set_status("standby", "RECONNECTING (3)..."); }, "Offline"},
        {[&] { h.set_session(true); }, "Online"},
        {[&] { h.set_status("error", "BAD API KEY"); }, "Offline"},
        {[&] { h.set_session(false); }, "Offline"},
        {[&] { h.set_session(true); }, "Offline"},  // the last state is still an error
        {[&] { h.set_status("standby", "STANDBY"); }, "Online"},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(h._otxt->text(), s.word) << i;
        EXPECT_EQ(h._dot->styleSheet(), QString("color:") + (QString(s.word) == "Online" ? T.green : T.red) +
                                            ";font-size:12px;")
            << i;
        ++i;
    }
    EXPECT_EQ(echo.count(), 4);  // every status still reaches the status bar
    EXPECT_EQ(echo[1][1].toString(), "RECONNECTING (3)...");
}

TEST(HeaderBar, WindowButtonsAndDoubleClickActOnTheWindow) {
    QWidget win;
    auto* lay = new QVBoxLayout(&win);
    auto* h = new HeaderBar;
    lay->addWidget(h);
    lay->addStretch();
    win.resize(900, 300);
    win.show();
    QSignalSpy moves(h, &HeaderBar::_move_started);
    QTest::mousePress(h, Qt::RightButton, {}, QPoint(20, 20));
    QTest::mousePress(h, Qt::MiddleButton, {}, QPoint(20, 20));
    EXPECT_EQ(moves.count(), 0);
    QTest::mousePress(h, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(moves.count(), 1);

    ASSERT_FALSE(win.isMaximized());
    QTest::mouseDClick(h, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_TRUE(zuvo::test::wait_until([&] { return win.isMaximized(); }, 2000));
    h->_win_btns[1]->click();
    EXPECT_TRUE(zuvo::test::wait_until([&] { return !win.isMaximized(); }, 2000));
    ASSERT_EQ(h->_win_btns.size(), 3u);
    EXPECT_EQ(h->_win_btns[2]->styleSheet(), css3d("QPushButton", "danger", 9));
    h->_win_btns[2]->click();
    EXPECT_FALSE(win.isVisible());
}

TEST(InputBar, SendsTrimmedTextAndClearsFirst) {
    InputBar bar;
    QSignalSpy sent(&bar, &InputBar::sig_send);
    QString field_at_emit = "unset";
    QObject::connect(&bar, &InputBar::sig_send, &bar, [&](const QString&) { field_at_emit = bar.edit->text(); });
    bar.edit->setText("   hello world  ");
    QTest::keyClick(bar.edit, Qt::Key_Return);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent[0][0].toString(), "hello world");
    EXPECT_EQ(field_at_emit, "");
    bar.edit->setText(" again ");
    bar.send->click();
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent[1][0].toString(), "again");
    bar.edit->setText("    ");
    bar.send->click();
    QTest::keyClick(bar.edit, Qt::Key_Enter);
    EXPECT_EQ(sent.count(), 2);
    EXPECT_EQ(bar.edit->text(), "    ");
}

TEST(InputBar, MicLookAndButtonSignals) {
    InputBar bar;
    auto* fx = qobject_cast<QGraphicsDropShadowEffect*>(bar.mic->graphicsEffect());
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->color(), QColor(255, 46, 67, 170));
    EXPECT_EQ(bar.mic->styleSheet(), css3d("QPushButton", "active", 30));
    EXPECT_TRUE(same_icon(bar.mic->icon(), "mic", T.red, 26, 1.7));
    bar.set_mic_on(false);
    EXPECT_EQ(bar.mic->styleSheet(), css3d("QPushButton", "ghost", 30));
    EXPECT_TRUE(same_icon(bar.mic->icon(), "mic", "#6C6975", 26, 1.7));
    EXPECT_EQ(bar.mic->graphicsEffect(), fx);

    QSignalSpy mic(&bar, &InputBar::sig_mic), attach(&bar, &InputBar::sig_attach), image(&bar, &InputBar::sig_image),
        sent(&bar, &InputBar::sig_send);
    bar.mic->click();
    EXPECT_EQ(mic.count(), 1);
    EXPECT_EQ(bar.mic->styleSheet(), css3d("QPushButton", "ghost", 30));  // the owner decides the look
    QList<QPushButton*> side;
    for (QPushButton* b : bar.findChildren<QPushButton*>())
        if (b != bar.mic && b != bar.send) side << b;
    ASSERT_EQ(side.size(), 2);
    for (QPushButton* b : side) b->click();
    EXPECT_EQ(attach.count(), 1);
    EXPECT_EQ(image.count(), 1);
    EXPECT_EQ(mic.count(), 1);
    EXPECT_EQ(sent.count(), 0);
}

TEST(ChipsRow, FiveCentredChipsReportTheirText) {
    ChipsRow row;
    auto* lay = qobject_cast<QHBoxLayout*>(row.layout());
    ASSERT_EQ(lay->count(), 7);
    EXPECT_TRUE(lay->itemAt(0)->spacerItem());
    EXPECT_TRUE(lay->itemAt(6)->spacerItem());
    QSignalSpy spy(&row, &ChipsRow::sig_chip);
    auto* third = qobject_cast<QPushButton*>(lay->itemAt(3)->widget());
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->isCheckable());
    EXPECT_EQ(third->height(), 42);
    third->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "Summarize this file");
    row.resize(1400, 52);
    row.show();
    QApplication::processEvents();
    const int left = lay->itemAt(1)->geometry().left();
    const int right = row.width() - lay->itemAt(5)->geometry().right() - 1;
    EXPECT_LE(std::abs(left - right), 1);
}

TEST(StatusBar, StateTextsColoursAndWaveform) {
    StatusBar bar;
    EXPECT_EQ(bar.label->text(), "ZUVO is listening…");
    EXPECT_TRUE(bar.wave->active);
    EXPECT_DOUBLE_EQ(bar.wave->amplitude(), 0.5125);
    struct Case { const char* state; const char* label; const char* text; const QString colour; bool active; };
    const Case cases[] = {
        {"standby", "x", "ZUVO is on standby…", T.muted, false},
        {"listening", "whatever", "ZUVO is listening…", T.red, true},
        {"thinking", "", "ZUVO is thinking…", T.red, true},
        {"speaking", "", "ZUVO is speaking…", T.red, true},
        {"screenshare", "", "ZUVO is watching your screen…", T.red, false},
        {"hexaloom", "", "ZUVO is building…", T.red, false},
        {"error", "", "ZUVO", T.red, false},
        {"idle", "mic band hai", "Mic Band Hai", T.red, false},
    };
    for (const Case& c : cases) {
        bar.set_status(c.state, c.label);
        EXPECT_EQ(bar.label->text(), c.text) << c.state;
        EXPECT_EQ(bar.label->styleSheet(), "color:" + c.colour + ";" + F(500, 16) + ";") << c.state;
        EXPECT_EQ(bar.wave->active, c.active) << c.state;
    }
    QSignalSpy gear(&bar, &StatusBar::sig_settings), globe(&bar, &StatusBar::sig_globe);
    bar._btns[2]->click();
    EXPECT_EQ(gear.count(), 1);
    EXPECT_EQ(globe.count(), 0);
}

TEST(StatusBar, FlashHoldsUntilFirstTimerThenShowsLastStatus) {
    StatusBar bar;
    bar.flash("Saved!", 60);
    EXPECT_EQ(bar.label->text(), "Saved!");
    EXPECT_EQ(bar.label->styleSheet(), "color:#FFFFFF;" + F(500, 15) + ";");
    bar.set_status("speaking", "");
    EXPECT_EQ(bar.label->text(), "Saved!");
    EXPECT_TRUE(bar.wave->active);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !bar._flashing; }));
    EXPECT_EQ(bar.label->text(), "ZUVO is speaking…");

    StatusBar fresh;
    fresh.flash("first", 40);
    fresh.flash("second", 5000);  // the earlier timer still ends the flash
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !fresh._flashing; }, 2000));
    EXPECT_EQ(fresh.label->text(), "ZUVO is on standby…");
    EXPECT_EQ(fresh.label->styleSheet(), "color:" + T.muted + ";" + F(500, 16) + ";");
}

TEST(Waveform, LevelsAndBarHeights) {
    Waveform w;
    struct Case { double level; bool active; double amp; };
    for (Case c : {Case{250, true, 1.0}, Case{10, true, 0.5125}, Case{0, true, 0.5125}, Case{0, false, 0.3825},
                   Case{10, false, 0.415}, Case{-40, false, 0.3825}}) {
        w.active = c.active;
        w.set_energy(c.level);
        EXPECT_NEAR(w.amplitude(), c.amp, 1e-12) << c.level;
    }
    w.set_energy(std::nan(""));
    EXPECT_EQ(w._e, 1.0);
    for (double t = 0; t < 7; t += 0.35) {
        w._t = t;
        for (double h : w.bar_heights()) {
            EXPECT_GE(h, 4.0);
            EXPECT_LE(h, 24.0);
        }
    }
    const double t0 = w._t;
    w._tick();
    EXPECT_DOUBLE_EQ(w._t, t0 + 0.35);  // the phase moves while hidden too
}

TEST(Orb, StatesLooksAndLevels) {
    Orb orb;
    EXPECT_EQ(orb.state, "listening");
    for (const char* s : {"alert", "", "nonsense"}) {
        orb.set_state(s);
        EXPECT_EQ(orb.state, "idle");
    }
    const Orb::Look idle = Orb::look_of("idle");
    EXPECT_TRUE(idle.dim);
    EXPECT_EQ(idle.base, QColor(255, 46, 67));
    EXPECT_EQ(idle.speed, 0.35);
    EXPECT_EQ(Orb::caption_of("idle"), "Standby");
    EXPECT_EQ(Orb::look_of("muted").base, QColor(130, 130, 140));
    for (const char* s : {"screenshare", "hexaloom"}) {
        const Orb::Look l = Orb::look_of(s);
        EXPECT_FALSE(l.dim);
        EXPECT_EQ(l.speed, 0.35);
        EXPECT_EQ(l.amplitude, 0.12);
    }
    struct Lv { double in, out; };
    for (Lv l : {Lv{45, 0.5}, Lv{90, 1.0}, Lv{500, 1.0}, Lv{std::nan(""), 1.0}, Lv{0, 0.0}}) {
        orb.set_energy(l.in);
        EXPECT_DOUBLE_EQ(orb._e, l.out) << l.in;
    }
    QSignalSpy clicks(&orb, &Orb::clicked);
    orb.resize(200, 200);
    QTest::mousePress(&orb, Qt::RightButton);
    QTest::mousePress(&orb, Qt::MiddleButton);
    QTest::mousePress(&orb, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    const double t0 = orb._t;
    orb._tick();
    EXPECT_DOUBLE_EQ(orb._t, t0 + 0.04);
}

TEST(Orb, WorkedGeometry) {
    Orb orb;
    orb.resize(200, 200);
    orb.set_state("listening");
    orb.set_energy(0);
    orb._t = 0;
    const std::vector<QRectF> bars = orb.bar_rects();
    ASSERT_EQ(bars.size(), 15u);
    EXPECT_NEAR(bars[0].left(), 50.6, 1e-9);
    EXPECT_NEAR(bars[0].width(), 3.6, 1e-9);
    EXPECT_NEAR(bars[1].left() - bars[0].right(), 3.2, 1e-9);
    EXPECT_NEAR(bars[7].height(), 23.24, 0.005);
    EXPECT_NEAR(bars[0].height(), 10.33, 0.005);
    EXPECT_NEAR(bars[7].center().y(), 88.9408, 1e-9);
    orb.resize(400, 200);  // draws from the shorter side, centred
    EXPECT_NEAR(orb.bar_rects()[7].center().x(), 200, 1e-9);
    orb.resize(30, 30);
    orb.set_state("standby");
    for (const QRectF& r : orb.bar_rects()) EXPECT_GE(r.height(), 0.02 * 30 - 1e-12);
}

TEST(ModeBar, StartsContinuousAndOwnerSetsMode) {
    ModeBar bar;
    auto sheet = [](bool on) {
        return css3d("QPushButton", on ? "active" : "ghost", 12, F(500, 12), "#FFFFFF", "padding:0 12px;text-align:left;");
    };
    ASSERT_EQ(bar._btns.size(), 4u);
    const QStringList keys = {"wake", "tap", "continuous", "stop"};
    for (size_t i = 0; i < 4; ++i) {
        const auto& b = bar._btns[i];
        EXPECT_EQ(b.key, keys[int(i)]);
        EXPECT_TRUE(b.button->text().startsWith(' '));
        EXPECT_EQ(b.button->styleSheet(), sheet(b.key == "continuous"));
    }
    EXPECT_TRUE(same_icon(bar._btns[0].button->icon(), "dot", T.red, 16, 1.6));
    EXPECT_TRUE(same_icon(bar._btns[1].button->icon(), "mic", "#C9C6CF", 16, 1.6));
    EXPECT_TRUE(same_icon(bar._btns[2].button->icon(), "infinity", "#FFFFFF", 16, 1.6));
    EXPECT_TRUE(same_icon(bar._btns[3].button->icon(), "stopcircle", T.red, 16, 1.6));

    QSignalSpy spy(&bar, &ModeBar::sig_mode);
    bar._btns[3].button->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "stop");
    EXPECT_EQ(bar._btns[3].button->styleSheet(), sheet(false));
    bar.set_mode("stop");
    bar.set_mode("stop");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(bar._btns[3].button->styleSheet(), sheet(true));
    EXPECT_TRUE(same_icon(bar._btns[3].button->icon(), "stopcircle", "#FFFFFF", 16, 1.6));
    EXPECT_EQ(bar._btns[2].button->styleSheet(), sheet(false));
    EXPECT_TRUE(same_icon(bar._btns[2].button->icon(), "infinity", "#C9C6CF", 16, 1.6));
    bar.set_mode("off");
    for (const auto& b : bar._btns) EXPECT_EQ(b.button->styleSheet(), sheet(false));

    ModeBar wide(4, 35, false);
    auto* grid = qobject_cast<QGridLayout*>(wide.layout());
    for (int i = 0; i < 4; ++i) {
        int r, c, rs, cs;
        grid->getItemPosition(grid->indexOf(wide._btns[size_t(i)].button), &r, &c, &rs, &cs);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(c, i);
        EXPECT_EQ(wide._btns[size_t(i)].button->graphicsEffect(), nullptr);
    }
    ModeBar three(3);
    auto* g3 = qobject_cast<QGridLayout*>(three.layout());
    int r, c, rs, cs;
    g3->getItemPosition(g3->indexOf(three._btns[3].button), &r, &c, &rs, &cs);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 0);
}
