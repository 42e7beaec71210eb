// The direct start: flags, single instance, background launch, splash, window, device list.
#include <QApplication>
#include <QProcess>
#include <QStyle>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "startup/direct_start.h"
#include "startup/modules.h"
#include "tuneset/tuneset.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace {

class Guard : public QObject, public wakerun::SingleInstance {
    Q_OBJECT
public:
    explicit Guard(bool ok) : ok_(ok) {}
    QObject* object() override { return this; }
    bool acquire() override { return ok_; }
signals:
    void sig_show();

private:
    bool ok_;
};

struct Autostart : wakerun::Module {
    bool flags = false, acquire = true, background = false;
    int guards = 0;
    bool handle_cli_flags(std::optional<QStringList>) override { return flags; }
    std::unique_ptr<wakerun::SingleInstance> make_single_instance() override {
        ++guards;
        return std::make_unique<Guard>(acquire);
    }
    bool is_background_launch(std::optional<QStringList>) override { return background; }
    bool is_enabled() override { return false; }
    bool enable(bool) override { return false; }
    bool disable() override { return false; }
};

class Window : public QWidget {
    Q_OBJECT
public:
    QStringList calls;
public slots:
    void _show_main() { calls << "show_main"; }
    void start_in_background() { calls << "background"; }
    void first_run_setup() { calls << "first_run"; }
};

class StartupDirect : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        style_ = QApplication::style()->objectName();
        palette_ = QApplication::palette();
        m.set_modules_dir(empty_.path());
        qunsetenv("ZUVO_NO_SPLASH");
        qunsetenv("ZUVO_TEST_SPLASH");
    }
    void TearDown() override {
        started.window = nullptr;
        delete window;
        QApplication::setStyle(style_);
        QApplication::setPalette(palette_);
        qunsetenv("ZUVO_NO_SPLASH");
        HomeTest::TearDown();
    }
    void orb() {
        m.set_HAS_ORB(true);
        m.set_autostart(&autostart);
    }
    void start() {
        zuvo::test::LogCapture log;
        ovix::StartTiming timing;
        timing.first_run_setup_ms = 5;
        made = 0;
        started = ovix::start_application(*qApp, m, [this] { ++made; window = new Window; return window; }, timing);
        lines = log.lines();
    }
    QTemporaryDir empty_;
    QString style_;
    QPalette palette_;
    ovix::Modules m;
    Autostart autostart;
    Window* window = nullptr;
    int made = 0;
    ovix::Started started;
    QStringList lines;
};

TEST_F(StartupDirect, PlainStartWithoutOrb) {
    start();
    EXPECT_EQ(started.exit_code, -1);
    ASSERT_EQ(made, 1);
    EXPECT_FALSE(started.guard) << "no single-instance guard without the orb modules";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor(0xDD, 0xEE, 0xFF, 0xCC));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#040810"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor("#1144AA"));
    ASSERT_EQ(lines.size(), 1) << "dawnsheet missing";
    EXPECT_TRUE(lines[0].startsWith("[ZUVO] splash: "));
    EXPECT_FALSE(started.splash);
    EXPECT_TRUE(zuvo::test::wait_until([&] { return window->calls.contains("first_run"); }));
    EXPECT_EQ(autostart.guards, 0);
}

TEST_F(StartupDirect, StartupFlagEndsBeforeTheGuard) {
    orb();
    autostart.flags = true;
    start();
    EXPECT_EQ(started.exit_code, 0);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(autostart.guards, 0) << "a running instance is not asked to show itself";
}

TEST_F(StartupDirect, SecondInstanceAsksTheFirstAndExits) {
    orb();
    autostart.acquire = false;
    start();
    EXPECT_EQ(started.exit_code, 0);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(lines, QStringList({"[ZUVO] Pehle se chal rahi hai — us window ko kholne ko bola."}));
}

TEST_F(StartupDirect, GuardBringsTheWindowForward) {
    orb();
    start();
    ASSERT_TRUE(started.guard);
    emit static_cast<Guard*>(started.guard.get())->sig_show();
    EXPECT_TRUE(window->calls.contains("show_main"));
}

TEST_F(StartupDirect, BackgroundLaunchStaysHidden) {
    orb();
    autostart.background = true;
    start();
    EXPECT_TRUE(lines.isEmpty()) << "no splash is tried";
    EXPECT_FALSE(window->isVisible());
    QTest::qWait(30);
    EXPECT_EQ(window->calls, QStringList({"background"})) << "no first-run set-up";
}

TEST_F(StartupDirect, SplashSuppressed) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        if (variant == 0) qputenv("ZUVO_NO_SPLASH", "0");
        else tuneset::set_("splash", false);
        start();
        EXPECT_TRUE(lines.isEmpty());
        EXPECT_TRUE(window->isVisible());
        qunsetenv("ZUVO_NO_SPLASH");
        delete window;
        window = nullptr;
    }
}

TEST_F(StartupDirect, SplashRunsToItsFinish) {
    m.set_modules_dir(QStringLiteral(ZUVO_TEST_MODULES_DIR));
    start();
    EXPECT_TRUE(lines.isEmpty());
    ASSERT_TRUE(started.splash);
    EXPECT_EQ(qgetenv("ZUVO_TEST_SPLASH"), "finished");
    EXPECT_TRUE(window->isVisible());
}

// The program itself, as a user runs it on a machine without a sound card.
TEST(StartupProgram, ListDevicesPrintsAndExitsZero) {
    QTemporaryDir home, modules;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("ZUVO_MODULES_DIR", modules.path());
    env.remove("GEMINI_API_KEY");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZUVO_OVIX_BIN), {"--install-startup", "--list-devices"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("\n=== MICROPHONES ===\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\n=== SPEAKERS ===")) << out.toStdString();
    EXPECT_FALSE(out.contains("startup ON"));
}

}  // namespace

#include "startup_direct_test.moc"
