// The main module's real window behind the hotkey controller: every live-session worker it
// starts is hooked (not only the first), and its microphone control and display are reached.
#include <QStatusBar>
#include <gtest/gtest.h>

#include "live/gemini_worker.h"
#include "skelda/input_bar.h"
#include "trigmore/ovix_window.h"
#include "window_fixture.h"

namespace {

class HookedWindow : public window_test::WindowTest {
protected:
    std::unique_ptr<ovix::OVIXWindow> make_window(std::optional<QString> key, ovix::Modules* mods,
                                                  const ovix::WindowTiming& t, ovix::WorkerPrepare prepare) override {
        auto hook = trigmore::hook_workers(hooks, &receiver);
        return std::make_unique<ovix::OVIXWindow>(key, mods, t, [prepare, hook](ovix::GeminiWorker& w) {
            prepare(w);
            hook(w);
        });
    }
    QObject receiver;
    std::vector<std::pair<QString, QString>> got;
    trigmore::WorkerHooks hooks{[this](const QString& t) { got.emplace_back("user", t); },
                                [this](const QString& t) { got.emplace_back("model", t); }};
};

TEST_F(HookedWindow, EveryWorkerIsHookedAndTheMicrophoneIsReached) {
    build();
    ASSERT_EQ(made(), 1);
    emit workers[0]->sig_user_msg("pehla");
    emit workers[0]->sig_ovix_msg("first answer");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return got.size() == 2; }));

    win->_restart_worker();  // a key, voice or device switch starts a new worker
    ASSERT_TRUE(zuvo::test::wait_until([&] { return made() == 2 && workers[1]; }, 10000));
    emit workers[1]->sig_user_msg("doosra");
    emit workers[1]->sig_ovix_msg("second answer");
    ASSERT_TRUE(zuvo::test::wait_until([&] { return got.size() == 4; }));
    EXPECT_EQ(got, (std::vector<std::pair<QString, QString>>{
                       {"user", "pehla"}, {"model", "first answer"}, {"user", "doosra"}, {"model", "second answer"}}));

    auto w = trigmore::wrap_window(win.get(), std::make_unique<QObject>());
    EXPECT_EQ(w->widget(), win.get());
    // The controller hears a click after the window's own handling set _mic_on.
    std::vector<bool> seen;
    w->on_mic_clicked([&] { seen.push_back(w->mic_on()); });
    ASSERT_TRUE(win->mic_on());
    emit win->_input()->sig_mic();
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_FALSE(win->_input()->_mic_on);

    // The bar's switch reaches the worker and the window's display.
    w->worker_set_mic(true);
    EXPECT_TRUE(win->_worker()->mic_on());
    w->set_mic_on(true);
    w->show_mic(true, QStringLiteral("KESMAR sun rahi hai..."));
    EXPECT_TRUE(win->mic_on());
    EXPECT_TRUE(win->_input()->_mic_on);
    w->worker_set_mic(false);
    EXPECT_FALSE(win->_worker()->mic_on());
    w->show_mic(false, QStringLiteral("Mic muted — MiniBar se ON karo"));
    EXPECT_FALSE(win->_input()->_mic_on);
    w->on_status(QStringLiteral("standby"), QStringLiteral("MIC MUTED"));
}

}  // namespace
