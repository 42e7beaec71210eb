#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "fakes.h"
#include "plainstart/controller.h"
#include "zuvo/log.h"
#include "zuvo_test/wait.h"

namespace {

using namespace plainfake;
using plainstart::KESMARAppNormal;

struct Console {
    QStringList lines;
    Console() { zuvo::set_log_sink([this](const QString& l) { lines << l; }); }
    ~Console() { zuvo::set_log_sink({}); }
};

struct Log : plainstart::MessageLog {
    QStringList saved;
    void save_message(const QString& role, const QString& text) override { saved << role + ":" + text; }
};

// A launch over fakes: what it built, boxed, stored and showed.
struct Launch {
    SplashLog splash;
    Console console;
    QStringList boxes, saved_keys, built_keys;
    QString stored_key = "stored-key";
    std::function<std::unique_ptr<plainstart::KeyDialog>()> dialog;
    std::function<void()> preload = [] { QThread::msleep(60); };
    bool bind_fails = false, build_fails = false;
    Window* window = nullptr;
    std::vector<Worker*> workers;
    Autostart autostart;
    bool with_autostart = true;

    plainstart::Env env() {
        plainstart::Env e;
        e.preload = preload;
        e.bind_ovix = [this] {
            if (bind_fails) throw std::runtime_error("No module named 'ovix'");
            plainstart::Ovix o;
            o.KESMARWindow = [this](const QString& key, std::function<void(QObject*)> each) -> QWidget* {
                built_keys << key;
                if (build_fails) throw std::runtime_error("boom");
                window = new Window();
                for (int i = 0; i < 2; ++i) {  // the window's first worker and a later one
                    workers.push_back(new Worker());
                    each(workers.back());
                }
                return window;
            };
            o._load_api_key = [this] { return stored_key; };
            o._save_config = [this](const QString& k) { saved_keys << k; };
            o.ApiKeySetupDialog = [this] { return dialog(); };
            return o;
        };
        e.critical = [this](const QString& t, const QString& x) { boxes << t + "|" + x; };
        e.autostart = with_autostart ? &autostart : nullptr;
        e.first_run_setup_ms = 80;
        return e;
    }
    std::unique_ptr<KESMARAppNormal> run(bool with_splash = true) {
        auto c = std::make_unique<KESMARAppNormal>(*qApp, env());
        if (with_splash) c->splash = std::make_unique<Splash>(&splash);
        c->start();
        return c;
    }
    ~Launch() {
        delete window;
        for (auto* w : workers) delete w;
    }
};

TEST(PlainController, ProgressClimbsInThePreloadThenMarksEachStepAndFinishes) {
    Launch l;
    l.preload = [] { QThread::msleep(300); };
    auto c = l.run();
    ASSERT_FALSE(c->failed());
    const auto& p = l.splash.progress;
    ASSERT_GE(p.size(), 5u);
    for (size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i - 1], p[i]);
    const std::vector<int> tail(p.end() - 3, p.end());
    EXPECT_EQ(tail, (std::vector<int>{70, 80, 94}));
    for (size_t i = 0; i + 3 < p.size(); ++i) {
        EXPECT_GE(p[i], 5);
        EXPECT_LE(p[i], 66);
    }
    EXPECT_LE(p[p.size() - 4], 5 + 12 * 0.5);  // 300 ms of preload reaches about 8.6
    EXPECT_EQ(l.splash.events, QStringList({"p70", "p80", "p94", "finish"}));
    EXPECT_TRUE(c->_splash_keep);
    EXPECT_FALSE(c->splash);
    EXPECT_EQ(l.built_keys, QStringList{"stored-key"});
    EXPECT_EQ(l.window->windowTitle(), "ZUVO DIMOX v8.0");
    EXPECT_TRUE(l.window->isVisible());
    EXPECT_TRUE(l.console.lines.contains("[KESMAR] Window launched | User: "));
    EXPECT_FALSE(l.console.lines.join('\n').contains("No API key"));
    // First-run set-up once, after its delay.
    EXPECT_EQ(l.window->first_run, 0);
    ASSERT_TRUE(zuvo::test::wait_until([&] { return l.window->first_run > 0; }));
    zuvo::test::wait_until([] { return false; }, 200);  // a second one would show here
    EXPECT_EQ(l.window->first_run, 1);
    EXPECT_EQ(plainstart::Env().first_run_setup_ms, 3500);
}

TEST(PlainController, APreloadLongerThanFiveSecondsHoldsAtSixtySix) {
    // The formula, not the wait: 5 + 12 t reaches 66 after about 5.08 s and stays.
    Launch l;
    l.preload = [] { QThread::msleep(5300); };
    auto c = l.run();
    const auto& p = l.splash.progress;
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[p.size() - 4], 66);
    EXPECT_EQ(*std::max_element(p.begin(), p.end() - 3), 66);
}

TEST(PlainController, WithoutASplashNoProgressIsSentAndTheLaunchIsTheSame) {
    Launch l;
    auto c = l.run(false);
    EXPECT_TRUE(l.splash.progress.empty());
    ASSERT_TRUE(l.window);
    EXPECT_TRUE(l.window->isVisible());
}

TEST(PlainController, KeyDialogPaths) {
    struct Case {
        const char* name;
        bool accept;
        QString typed;
        bool window;
        QStringList boxes, saved;
    };
    const Case cases[] = {
        {"closed", false, "", false, {}, {}},
        {"empty key", true, "", false, {"API Key Error|API key is required to use KESMAR."}, {}},
        {"saved", true, "typed-key", true, {}, {"typed-key"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Launch l;
        l.stored_key.clear();
        QStringList at_exec;
        l.dialog = [&] {
            return std::make_unique<KeyDialog>(k.accept, k.typed, [&] { at_exec = l.splash.events; });
        };
        auto c = l.run();
        EXPECT_EQ(c->failed(), !k.window);
        EXPECT_TRUE(l.console.lines.contains("[KESMAR] No API key found - showing setup dialog"));
        EXPECT_EQ(at_exec, QStringList({"p70", "hide"}));  // hidden while the dialog runs
        EXPECT_EQ(l.boxes, k.boxes);
        EXPECT_EQ(l.saved_keys, k.saved);
        EXPECT_EQ(l.window != nullptr, k.window);
        if (k.window) {
            EXPECT_EQ(l.built_keys, QStringList{"typed-key"});
            EXPECT_TRUE(l.console.lines.contains("[KESMAR] API key saved"));
        } else {
            EXPECT_EQ(l.splash.events.mid(0, 3), QStringList({"p70", "hide", "show"}));  // shown again
        }
    }
}

TEST(PlainController, AnImportFailureBoxesAndLeavesTheSplash) {
    Launch l;
    l.bind_fails = true;
    auto c = l.run();
    EXPECT_TRUE(c->failed());
    EXPECT_TRUE(l.console.lines.contains("[ERROR] Failed to import ovix: No module named 'ovix'"));
    EXPECT_EQ(l.boxes, QStringList{"Import Error|Failed to load KESMAR window:\nNo module named 'ovix'\n\n"
                                   "Please check if all files are included in the EXE."});
    EXPECT_EQ(l.splash.events, QStringList{"p70"});
}

TEST(PlainController, AWindowFailureHidesTheSplashAndBoxes) {
    Launch l;
    l.build_fails = true;
    auto c = l.run();
    EXPECT_TRUE(c->failed());
    EXPECT_TRUE(l.console.lines.contains("[ERROR] Failed to create KESMAR window: boom"));
    EXPECT_EQ(l.boxes, QStringList{"Window Error|Failed to create KESMAR window:\nboom"});
    EXPECT_EQ(l.splash.events, QStringList({"p70", "p80", "hide"}));
}

TEST(PlainController, BackgroundLaunchStartsTheOrbWithoutShowingOrFirstRun) {
    Launch l;
    l.autostart.bg = true;
    auto c = l.run(false);
    ASSERT_TRUE(l.window);
    EXPECT_EQ(l.window->background, 1);
    EXPECT_FALSE(l.window->isVisible());
    EXPECT_TRUE(l.console.lines.contains("[KESMAR] Background mode (orb) | User: "));
    zuvo::test::wait_until([] { return false; }, 200);
    EXPECT_EQ(l.window->first_run, 0);
}

TEST(PlainController, ALaterStartsShowRequestReachesTheWindow) {
    Launch l;
    auto c = std::make_unique<KESMARAppNormal>(*qApp, l.env());
    c->_single = l.autostart.make_single_instance();
    auto* guard = static_cast<Guard*>(c->_single.get());
    c->start();
    emit guard->sig_show();
    EXPECT_EQ(l.window->shown_main, 1);
}

TEST(PlainController, WithoutTheAutostartModuleTheWindowIsShown) {
    Launch l;
    l.with_autostart = false;
    l.autostart.bg = true;  // not asked
    auto c = l.run(false);
    EXPECT_TRUE(l.window->isVisible());
    EXPECT_EQ(l.window->background, 0);
}

TEST(PlainController, EveryWorkersFinalMessagesReachTheLogHookOnTheGuiThread) {
    Launch l;
    Log log;
    auto c = std::make_unique<KESMARAppNormal>(*qApp, l.env());
    c->LogS = &log;
    c->start();
    ASSERT_EQ(l.workers.size(), 2u);
    QThread t;
    t.start();
    l.workers[0]->moveToThread(&t);
    QMetaObject::invokeMethod(l.workers[0], [w = l.workers[0]] { emit w->sig_user_msg("namaste"); });
    emit l.workers[1]->sig_ovix_msg("haan ji");
    EXPECT_TRUE(zuvo::test::wait_until([&] { return log.saved.size() == 2; }, 2000));
    EXPECT_EQ(QSet<QString>(log.saved.begin(), log.saved.end()), QSet<QString>({"user:namaste", "model:haan ji"}));
    QMetaObject::invokeMethod(l.workers[0], [w = l.workers[0]] { w->moveToThread(qApp->thread()); }, Qt::BlockingQueuedConnection);
    t.quit();
    t.wait();
    // No log attached: dropped, nothing printed.
    c->LogS = nullptr;
    emit l.workers[1]->sig_user_msg("x");
    zuvo::test::wait_until([] { return false; }, 50);
    EXPECT_EQ(log.saved.size(), 2);
}

TEST(PlainController, UserUidDefaultsOnlyWhenUnset) {
    qunsetenv("KESMAR_USER_UID");
    {
        Launch l;
        l.run(false);
    }
    EXPECT_EQ(qgetenv("KESMAR_USER_UID"), "default_user");
    qputenv("KESMAR_USER_UID", "");
    {
        Launch l;
        l.run(false);
    }
    EXPECT_TRUE(qEnvironmentVariableIsSet("KESMAR_USER_UID"));
    EXPECT_EQ(qgetenv("KESMAR_USER_UID"), "");
    qunsetenv("KESMAR_USER_UID");
}

TEST(PlainController, DisplayNames) {
    const std::pair<std::map<QString, QString>, QString> cases[] = {
        {{}, ""},
        {{{"displayName", "  ravi kumar "}}, "Ravi kumar"},
        {{{"displayName", "   "}}, ""},
        {{{"displayName", ""}, {"email", " priya.sharma@example.com"}}, "Priya.sharma"},
        {{{"email", "noatsign"}}, "Noatsign"},
        {{{"email", "@host"}}, ""},
    };
    for (const auto& [user, want] : cases) EXPECT_EQ(plainstart::display_name(user), want);
}

TEST(PlainEntry, FlagsEndBeforeTheGuardAndASecondStartEndsQuietly) {
    {
        Launch l;
        l.autostart.flags = true;
        KESMARAppNormal c(*qApp, l.env());
        int splashes = 0;
        EXPECT_EQ(plainstart::start_plain(*qApp, c, &l.autostart, [&] { ++splashes; return std::make_unique<Splash>(&l.splash); }), 0);
        EXPECT_EQ(l.autostart.guards, 0);
        EXPECT_EQ(splashes, 0);
        EXPECT_FALSE(l.window);
    }
    {
        Launch l;
        l.autostart.acquire = false;
        KESMARAppNormal c(*qApp, l.env());
        EXPECT_EQ(plainstart::start_plain(*qApp, c, &l.autostart, {}), 0);
        EXPECT_EQ(l.console.lines, QStringList{"[ZUVO] Pehle se chal rahi hai."});
        EXPECT_FALSE(l.window);
    }
}

TEST(PlainEntry, SplashRules) {
    struct Case {
        const char* name;
        const char* no_splash;
        bool bg, autostart, want;
    };
    const Case cases[] = {
        {"plain", nullptr, false, true, true},
        {"ZUVO_NO_SPLASH set", "1", false, true, false},
        {"ZUVO_NO_SPLASH empty", "", false, true, true},
        {"background", nullptr, true, true, false},
        {"wakerun absent, --background not seen", nullptr, true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.no_splash) qputenv("ZUVO_NO_SPLASH", k.no_splash);
        else qunsetenv("ZUVO_NO_SPLASH");
        Launch l;
        l.autostart.bg = k.bg;
        l.with_autostart = k.autostart;
        KESMARAppNormal c(*qApp, l.env());
        int made = 0;
        EXPECT_EQ(plainstart::start_plain(*qApp, c, k.autostart ? &l.autostart : nullptr,
                                          [&] { ++made; return std::make_unique<Splash>(&l.splash); }), -1);
        EXPECT_EQ(made, k.want ? 1 : 0);
        if (k.want) {
            EXPECT_EQ(l.splash.events.value(0), "show");
        }
    }
    qunsetenv("ZUVO_NO_SPLASH");
    // A splash that cannot be made: its line, and the start goes on.
    Launch l;
    KESMARAppNormal c(*qApp, l.env());
    EXPECT_EQ(plainstart::start_plain(*qApp, c, &l.autostart, []() -> std::unique_ptr<dawnsheet::Dawnsheet> {
        throw std::runtime_error("no fonts");
    }), -1);
    EXPECT_TRUE(l.console.lines.contains("[ZUVO] splash: no fonts"));
    EXPECT_TRUE(l.window);
}

TEST(PlainEntry, ALaunchThatEndsEarlyClosesTheSplashAndExitsWithOne) {
    Launch l;
    l.bind_fails = true;
    KESMARAppNormal c(*qApp, l.env());
    EXPECT_EQ(plainstart::start_plain(*qApp, c, &l.autostart, [&] { return std::make_unique<Splash>(&l.splash); }), 1);
    EXPECT_EQ(l.splash.events.last(), "hide");
    EXPECT_FALSE(c.splash);
}

TEST(PlainPreload, LoadsTheGroupInOrderAndWarnsAtTheFirstMissing) {
    Console console;
    plainstart::_preload(QStringLiteral(ZUVO_TEST_MODULES_DIR));
    EXPECT_TRUE(console.lines.contains("[ZUVO DIMOX] All modules loaded OK")) << console.lines.join('\n').toStdString();
    // The group loads website builder, camera vision, screen share, coding agent in turn: with
    // the first k of them present the warning names the next one, and only one line is printed.
    const QStringList group = {"sitehall", "glimmet", "panecast", "scribbard"};
    for (int present = 0; present < group.size(); ++present) {
        SCOPED_TRACE(present);
        QTemporaryDir dir;
        for (int i = 0; i < present; ++i)
            ASSERT_TRUE(QFile::link(QStringLiteral(ZUVO_TEST_MODULES_DIR "/") + group[i] + ".so", dir.path() + "/" + group[i] + ".so"));
        console.lines.clear();
        plainstart::_preload(dir.path());
        ASSERT_EQ(console.lines.size(), 1) << console.lines.join('\n').toStdString();
        EXPECT_TRUE(console.lines[0].startsWith("[NEW MODULES] Load warning: No module named '" + group[present] + "'"))
            << console.lines[0].toStdString();
    }
}

}  // namespace

