// The program plainstart as users start it: build/bin/plainstart with the real modules folder,
// a temporary home, a private X server and every service host at fakes on 127.0.0.1.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

#include "zuvo/window_system.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/fake_services_env.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"
// Last: Xlib's macros (None, Bool, Status) must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using zuvo::platform::WindowInfo;

const QString MAIN_TITLE = QStringLiteral("ZUVO DIMOX v8.0");

// Whether an X window says it is a splash screen (_NET_WM_WINDOW_TYPE_SPLASH).
bool is_splash(Display* d, quint64 id) {
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom splash = XInternAtom(d, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    Atom got = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool yes = false;
    if (XGetWindowProperty(d, Window(id), type, 0, 16, False, XA_ATOM, &got, &format, &n, &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < n; ++i) yes = yes || atoms[i] == splash;
    }
    if (data) XFree(data);
    return yes;
}

// What one process has put on the screen so far, read while the test waits.
class Screen {
public:
    explicit Screen(const QString& display) : ws_(display), d_(XOpenDisplay(display.toLocal8Bit().constData())) {}
    ~Screen() {
        if (d_) XCloseDisplay(d_);
    }
    // Reads the windows once and remembers whether a splash of `pid` was ever mapped.
    void look(qint64 pid) {
        for (const WindowInfo& w : ws_.list()) {
            if (w.pid != pid || !w.visible) continue;
            if (d_ && is_splash(d_, w.id)) splash_seen_.insert(pid);
        }
    }
    bool main_shown(qint64 pid) {
        look(pid);
        for (const WindowInfo& w : ws_.list())
            if (w.pid == pid && w.visible && w.title == MAIN_TITLE) return true;
        return false;
    }
    // A visible window of `pid` that is neither the main window nor a splash: the floating orb.
    bool orb_shown(qint64 pid) {
        look(pid);
        for (const WindowInfo& w : ws_.list())
            if (w.pid == pid && w.visible && w.title != MAIN_TITLE && !(d_ && is_splash(d_, w.id))) return true;
        return false;
    }
    // Asks the main window of `pid` to close, as its close button does.
    bool close_main(qint64 pid) {
        for (const WindowInfo& w : ws_.list())
            if (w.pid == pid && w.visible && w.title == MAIN_TITLE) return ws_.close(w.id).ok;
        return false;
    }
    bool splash_seen(qint64 pid) const { return splash_seen_.count(pid) > 0; }

private:
    zuvo::platform::X11WindowSystem ws_;
    Display* d_;
    std::set<qint64> splash_seen_;
};

// A home whose settings file holds the model key (no credential store runs here), so plain mode
// needs no key dialog; `extra` adds settings.
void settle_home(const QString& home, const QString& extra = QString()) {
    QDir(home).mkpath(".ovix");
    QFile f(home + "/.ovix/config.json");
    if (f.open(QIODevice::WriteOnly)) f.write(("{" + extra + "\"api_key\": \"plain-key-QQ42\"}").toUtf8());
}

struct Ended {
    int code = -1;
    QString out;  // standard output: the console lines
    QString err;
};

class PlainProgram : public ::testing::Test {
protected:
    void SetUp() override {
        live_ = std::make_unique<zuvo::test::FakeLiveServer>(true);
        rest_ = std::make_unique<zuvo::test::FakeHttpServer>(false);
        ASSERT_NO_THROW(env_ = zuvo::test::fake_services_env(QString::fromStdString(rest_->base_url()), live_->host()));
        env_.insert("HOME", home_.path());
        env_.insert("TMPDIR", tmp_.path());
        env_.insert("ZUVO_TREVIX_ROOT", features_.path());  // the feature tools' folders
        settle_home(home_.path());
        env_.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override {
        for (auto& p : running_) stop(*p);
    }
    void on_display(const QString& display) {
        env_.insert("DISPLAY", display);
        env_.insert("QT_QPA_PLATFORM", "xcb");
    }
    // A run to its end.
    Ended run(const QStringList& args, const QProcessEnvironment& env, int ms = 60000) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZUVO_PLAINSTART_BIN), args);
        Ended r;
        if (p.waitForFinished(ms)) {
            r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        } else {
            p.kill();
            p.waitForFinished(5000);
        }
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QProcess& start(const QStringList& args, const QProcessEnvironment& env) {
        running_.push_back(std::make_unique<QProcess>());
        QProcess& p = *running_.back();
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(ZUVO_PLAINSTART_BIN), args);
        p.waitForStarted(20000);
        return p;
    }
    static QString stop(QProcess& p) {
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(15000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
        return QString::fromUtf8(p.readAll());
    }
    // Waits until the process's main window is on screen (or the process ended).
    bool wait_main(Screen& s, QProcess& p, int ms = 90000) {
        return zuvo::test::wait_until([&] { return s.main_shown(p.processId()) || p.state() == QProcess::NotRunning; }, ms) &&
               p.state() != QProcess::NotRunning;
    }

    QTemporaryDir home_, tmp_, features_;
    std::unique_ptr<zuvo::test::FakeLiveServer> live_;
    std::unique_ptr<zuvo::test::FakeHttpServer> rest_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<QProcess>> running_;
};

TEST_F(PlainProgram, StartupFlagsPrintTheirAnswerAndEndWithoutAWindow) {
    struct Case {
        QStringList args;
        QString line;
    };
    // Off Windows the Run key cannot be written or removed: the answer says so, the exit is 0.
    const Case cases[] = {
        {{"--install-startup"}, "[ZUVO] startup ON nahi ho paya"},
        {{"--uninstall-startup"}, "[ZUVO] startup OFF nahi ho paya"},
        {{"--uninstall-startup", "--install-startup"}, "[ZUVO] startup ON nahi ho paya"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Ended r = run(c.args, env_);
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        EXPECT_TRUE(lines.contains(c.line)) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("startup OFF") && c.line.contains("ON")) << "only the install runs";
        EXPECT_FALSE(r.out.contains("[KESMAR]")) << "no launch: " << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("[ZUVO DIMOX]")) << "no preload: " << r.out.toStdString();
    }
    EXPECT_TRUE(live_->connections().empty()) << "no window, so no live session";
}

// Started at login ("--background"): only the orb shows, without a splash. A flag run beside it
// leaves it alone; a later plain start asks it to show its window and ends at once.
TEST_F(PlainProgram, ABackgroundStartIsTheOrbAndASecondStartBringsItsWindowForward) {
    ZUVO_PRIVATE_X(x);
    on_display(x.display());
    Screen screen(x.display());
    QProcess& first = start({"--background"}, env_);
    const qint64 pid = first.processId();
    const bool orb = zuvo::test::wait_until([&] { return screen.orb_shown(pid) || first.state() == QProcess::NotRunning; }, 90000) &&
                     first.state() != QProcess::NotRunning;
    ASSERT_TRUE(orb) << "no orb; console:\n" << stop(first).toStdString();
    // Settle: the launch has ended once the orb shows; the main window stays hidden.
    zuvo::test::wait_until([] { return false; }, 1000);
    EXPECT_FALSE(screen.main_shown(pid));

    const Ended flag = run({"--install-startup"}, env_);
    EXPECT_EQ(flag.code, 0);
    EXPECT_TRUE(flag.out.split('\n').contains("[ZUVO] startup ON nahi ho paya")) << flag.out.toStdString();
    zuvo::test::wait_until([] { return false; }, 1500);
    EXPECT_FALSE(screen.main_shown(pid)) << "a flag run does not ask the running instance to show itself";

    const Ended second = run({}, env_, 30000);
    EXPECT_EQ(second.code, 0) << second.out.toStdString() << second.err.toStdString();
    EXPECT_EQ(second.out.split('\n', Qt::SkipEmptyParts), QStringList{"[ZUVO] Pehle se chal rahi hai."});
    const bool brought = zuvo::test::wait_until([&] { return screen.main_shown(pid); }, 20000);
    const QString out = stop(first);
    EXPECT_TRUE(brought) << "the running window did not come forward; console:\n" << out.toStdString();
    EXPECT_FALSE(screen.splash_seen(pid)) << "a background start shows no splash";
    EXPECT_TRUE(out.split('\n').contains("[KESMAR] Background mode (orb) | User: ")) << out.toStdString();
    EXPECT_FALSE(out.contains("plain-key-QQ42")) << "the key is never printed";
}

// The splash shows unless the "splash" preference is off or ZUVO_NO_SPLASH is set; the window
// comes up either way, and closing it ends the program with status 0.
TEST_F(PlainProgram, SplashRules) {
    ZUVO_PRIVATE_X(x);
    on_display(x.display());
    struct Case {
        const char* name;
        const char* no_splash;  // ZUVO_NO_SPLASH, or none
        bool pref_off;
        bool splash;
    };
    const Case cases[] = {
        {"ZUVO_NO_SPLASH empty", "", false, true},
        {"ZUVO_NO_SPLASH=1", "1", false, false},
        {"preference off", nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        QProcessEnvironment env = env_;
        env.insert("HOME", home.path());
        if (c.no_splash) env.insert("ZUVO_NO_SPLASH", c.no_splash);
        settle_home(home.path(), c.pref_off ? QStringLiteral("\"splash\": false, ") : QString());
        Screen screen(x.display());
        QProcess& p = start({}, env);
        const qint64 pid = p.processId();
        const bool shown = wait_main(screen, p);
        // Closing the main window ends plain mode with the event loop's status.
        const bool ended = shown && screen.close_main(pid) && p.waitForFinished(30000);
        const int code = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        const QString out = stop(p);
        ASSERT_TRUE(shown) << "no main window; console:\n" << out.toStdString();
        EXPECT_TRUE(ended) << "closing the main window did not end the program";
        EXPECT_EQ(code, 0);
        EXPECT_EQ(screen.splash_seen(pid), c.splash) << out.toStdString();
        EXPECT_TRUE(out.split('\n').contains("[KESMAR] Window launched | User: ")) << out.toStdString();
        EXPECT_FALSE(out.contains("[ZUVO] splash: ")) << out.toStdString();
    }
}

// A modules folder without wakerun: no flags, no guard, no background launch. "--background"
// still shows the splash and the window, and a second start runs beside the first.
TEST_F(PlainProgram, WithoutTheStartupModuleEveryStartRunsItsOwnWindow) {
    QTemporaryDir modules;
    int linked = 0;
    for (const QFileInfo& fi : QDir(QStringLiteral(ZUVO_REAL_MODULES_DIR)).entryInfoList(QDir::Files)) {
        if (fi.fileName().contains("wakerun")) continue;
        ASSERT_TRUE(QFile::link(fi.absoluteFilePath(), modules.path() + "/" + fi.fileName()));
        ++linked;
    }
    ASSERT_GT(linked, 0);
    ZUVO_PRIVATE_X(x);
    on_display(x.display());
    env_.insert("ZUVO_MODULES_DIR", modules.path());
    Screen screen(x.display());
    QProcess& first = start({"--background"}, env_);
    const bool first_shown = wait_main(screen, first);
    QProcess& second = start({}, env_);
    const bool second_shown = wait_main(screen, second);
    const bool splash = screen.splash_seen(first.processId());
    const QString out1 = stop(first), out2 = stop(second);
    ASSERT_TRUE(first_shown) << "no main window; console:\n" << out1.toStdString();
    EXPECT_TRUE(splash) << "without wakerun \"--background\" is not seen: the splash shows";
    EXPECT_TRUE(out1.contains("[ZUVO] autostart module not available: ")) << out1.toStdString();
    EXPECT_FALSE(out1.contains("Background mode")) << out1.toStdString();
    EXPECT_TRUE(second_shown) << "the second start did not run beside the first; console:\n" << out2.toStdString();
    EXPECT_FALSE(out2.contains("Pehle se chal rahi hai")) << out2.toStdString();
}

}  // namespace
