// The program users start: build/bin/ovix with its real modules folder. Every plugin file in
// that folder must load with the interface its API header names, and the program must report
// none of the deliverables it holds as missing or failed. The test reads the folder, so plugins
// added later are covered by themselves.
//
// Nothing here acts on the machine: the program gets a temporary home and a private X server,
// every service host points at fakes on 127.0.0.1, and the fake live server never asks for a tool.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "zuvo/files.h"
#include "zuvo/gl_rendering.h"
#include "zuvo/window_system.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/fake_services_env.h"
#include "zuvo_test/test_ca.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"

namespace {

using zuvo::Json;

// Plugin files of a modules folder by deliverable name ("lib" prefixes and suffixes dropped).
std::map<QString, QString> plugin_files(const QString& dir) {
    std::map<QString, QString> out;
    for (const QFileInfo& fi : QDir(dir).entryInfoList({"*.so", "*.dll", "*.dylib"}, QDir::Files, QDir::Name)) {
        QString name = fi.completeBaseName();
        if (name.startsWith("lib")) name = name.mid(3);
        out[name] = fi.absoluteFilePath();
    }
    return out;
}

// The IID a deliverable's API header declares ("" when there is no such header).
QString header_iid(const QString& name) {
    QFile f(QStringLiteral(ZUVO_API_DIR "/") + name + "/" + name + "_api.h");
    if (!f.open(QIODevice::ReadOnly)) return QString();
    static const QRegularExpression re(QStringLiteral(R"re(#define\s+\w+_MODULE_IID\s+"([^"]+)")re"));
    return re.match(QString::fromUtf8(f.readAll())).captured(1);
}

// Console lines of the load that say a deliverable is missing or failed, and which deliverables
// each one is about: such a line is right only while one of them is absent from the folder.
struct FailureLine {
    QString starts;
    QStringList about;
};
const std::vector<FailureLine> FAILURE_LINES = {
    {"[ZUVO] glimmet not found", {"glimmet"}},
    {"[ZUVO] panecast not found", {"panecast"}},
    {"[ZUVO] Hexaloom not available", {"sitehall"}},
    {"[ZUVO] Fix: ", {"sitehall"}},
    {"[ZUVO] Also make sure website_builder/", {"sitehall"}},
    {"[ZUVO] ZUVO Coder not available", {"scribbard"}},
    {"[ZUVO] Quick Features not available", {"quenlo"}},
    {"[ZUVO] Edge glow not available", {"rimshine"}},
    {"[ZUVO] Floating orb not available", {"bobbinet", "sentrel", "wakerun"}},
    {"[ZUVO] splash: ", {"dawnsheet"}},
    {"[Splash] ", {"dawnsheet"}},  // the splash's background or its completion failed
    {"[CameraVision] Error: ", {"glimmet"}},
    {"[ZUVO] app index warm: ", {"holtern"}},
};
// The lines a present deliverable prints.
const std::map<QString, QString> LOADED_LINES = {
    {"glimmet", "[ZUVO] Camera vision module loaded ✅"},
    {"panecast", "[ZUVO] Screen share module loaded ✅"},
    {"sitehall", "[ZUVO] Hexaloom AI Website Builder loaded ✅"},
    {"scribbard", "[ZUVO] ZUVO Coder AI Agent loaded ✅"},
    {"quenlo", "[ZUVO] Quick Features loaded ✅"},
};

// An X server of this test's own (Xvfb picks a free display and says which).
class PrivateX {
public:
    bool start() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return false;
        x_.setProgram(xvfb);
        x_.setArguments({"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"});
        x_.setProcessChannelMode(QProcess::SeparateChannels);
        x_.start();
        if (!x_.waitForStarted(10000)) return false;
        QByteArray got;
        zuvo::test::wait_until([&] {
            got += x_.readAllStandardOutput();
            return got.contains('\n') || x_.state() == QProcess::NotRunning;
        }, 20000);
        bool ok = false;
        const int n = got.trimmed().toInt(&ok);
        if (ok) display_ = QStringLiteral(":%1").arg(n);
        return ok;
    }
    ~PrivateX() {
        if (x_.state() == QProcess::NotRunning) return;
        x_.terminate();
        if (!x_.waitForFinished(5000)) x_.kill();
        x_.waitForFinished(2000);
    }
    QString display() const { return display_; }

private:
    QProcess x_;
    QString display_;
};

// The program's environment: a temporary home, the private display, every host at a fake.
QProcessEnvironment program_env(const QTemporaryDir& home, const QTemporaryDir& tmp, const QString& display,
                                zuvo::test::FakeLiveServer& live, zuvo::test::FakeHttpServer& rest) {
    QProcessEnvironment env = zuvo::test::fake_services_env(QString::fromStdString(rest.base_url()), live.host());
    env.insert("HOME", home.path());
    env.insert("TMPDIR", tmp.path());
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("GEMINI_API_KEY", "startup-key-QQ42");
    env.insert("ZUVO_TREVIX_ROOT", home.path());  // the feature tools' folders stay in the home
    return env;
}

// Waits until the window is built: its live session has sent its setup (the constructor's last
// step). False when the program ended first or took longer than 90 s.
bool window_built(const QProcess& p, const zuvo::test::FakeLiveServer& live) {
    return zuvo::test::wait_until([&] {
        const auto c = live.connections();
        return (!c.empty() && !c.front().setup.isEmpty()) || p.state() == QProcess::NotRunning;
    }, 90000) && p.state() != QProcess::NotRunning;
}

TEST(StartupProgram, EveryPluginInTheModulesFolderLoadsWithItsApiInterface) {
    const auto files = plugin_files(QStringLiteral(ZUVO_REAL_MODULES_DIR));
    for (const QString& built : QStringLiteral(ZUVO_BUILT_PLUGINS).split(',', Qt::SkipEmptyParts))
        EXPECT_TRUE(files.count(built)) << built.toStdString() << " is built but not in the modules folder";
    for (const QString n : {"prompt", "tools", "scribbard", "panecast", "sitehall", "dernwick"})
        EXPECT_TRUE(files.count(n)) << n.toStdString();
    for (const auto& [name, path] : files) {
        SCOPED_TRACE(name.toStdString());
        const QString iid = header_iid(name);
        ASSERT_FALSE(iid.isEmpty()) << "no API header names the interface of " << path.toStdString();
        QPluginLoader loader(path);
        EXPECT_EQ(loader.metaData().value("IID").toString(), iid);
        QObject* root = loader.instance();
        ASSERT_TRUE(root) << loader.errorString().toStdString();
        EXPECT_TRUE(root->qt_metacast(iid.toLatin1().constData())) << "does not implement " << iid.toStdString();
    }
}

TEST(StartupProgram, TheRealProgramLoadsEveryDeliverableItHolds) {
    const auto files = plugin_files(QStringLiteral(ZUVO_REAL_MODULES_DIR));
    std::set<QString> present;
    for (const auto& f : files) present.insert(f.first);

    PrivateX x;
    ASSERT_TRUE(x.start()) << "Xvfb (package xvfb) is needed to start the program";
    QTemporaryDir home, tmp, features;
    zuvo::test::FakeLiveServer live(true);
    zuvo::test::FakeHttpServer rest(false);
    // Every service host of the shipped list points at a fake on this machine.
    QProcessEnvironment env = zuvo::test::fake_services_env(QString::fromStdString(rest.base_url()), live.host());
    env.insert("HOME", home.path());
    env.insert("TMPDIR", tmp.path());
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("GEMINI_API_KEY", "startup-key-QQ42");
    env.insert("ZUVO_TREVIX_ROOT", features.path());

    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZUVO_OVIX_BIN), QStringList());
    ASSERT_TRUE(p.waitForStarted(20000));
    // The window is built once its live session has sent its setup (the constructor's last step).
    const bool built = zuvo::test::wait_until([&] {
        const auto c = live.connections();
        return (!c.empty() && !c.front().setup.isEmpty()) || p.state() == QProcess::NotRunning;
    }, 90000);
    zuvo::test::wait_until([] { return false; }, 1000);  // let the first-run set-up pass
    // The app launcher warms its index when the session starts: the cache appears in the home.
    const QString app_index = home.path() + "/.vodo_zedi/apps_index.json";
    const bool warmed = !present.count("holtern") ||
                        zuvo::test::wait_until([&] { return QFileInfo::exists(app_index); }, 20000);
    const bool exited_early = p.state() == QProcess::NotRunning;
    // The web engine is mapped when the studio first needs it, not at start.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    auto thread_names = [&] {
        QStringList names;
        for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(p.processId())).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(p.processId()).arg(task));
            if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
        }
        return names;
    };
    // No GL context before a web view needs one: the software renderer's threads come with one.
    QStringList gl_threads;
    for (const QString& name : thread_names())
        if (name.startsWith(QLatin1String("llvmpipe"))) gl_threads << name;
    // The window's location refresh is made once, and its thread ends.
    const bool location_ended = !present.count("quorvane") || zuvo::test::wait_until([&] {
        return !thread_names().contains(QStringLiteral("zuvo-location")) || p.state() == QProcess::NotRunning;
    }, 20000);
    p.terminate();
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    const QString out = QString::fromUtf8(p.readAll());
    const QStringList lines = out.split('\n');
    ASSERT_TRUE(built && !exited_early) << "the window was not built; console:\n" << out.toStdString();
    EXPECT_TRUE(warmed) << "no app index from the launcher's warm-up";
    EXPECT_TRUE(location_ended) << "the location thread still runs at rest";
    if (!mapped.isEmpty()) {
        EXPECT_FALSE(mapped.contains("libQt5WebEngineCore")) << "the web engine is loaded at start";
        // The camera flag of the feature tools is found by a child process: the session's
        // start leaves OpenCV's video stack out of this one.
        EXPECT_FALSE(mapped.contains("libopencv_videoio")) << "the camera library is loaded at start";
        EXPECT_TRUE(gl_threads.isEmpty()) << "a GL context was made at start: " << gl_threads.join(' ').toStdString();
        // Where OpenGL would be software, the windows are raster ones: the splash and the main
        // window have painted with neither Mesa's software driver nor LLVM mapped.
        if (zuvo::platform::choose_gl_rendering(zuvo::platform::gl_facts_here()).raster_widgets) {
            EXPECT_FALSE(mapped.contains("_dri.so")) << "a GL driver is loaded at start";
            EXPECT_FALSE(mapped.contains("libLLVM")) << "LLVM is loaded at start";
        }
        // The document tools open their libraries on first use.
        for (const char* lib : {"libtrevix_docs", "libquorvane_docs", "libpoppler", "libqpdf", "libarchive",
                                "libxlsxwriter", "libhpdf"})
            EXPECT_FALSE(mapped.contains(lib)) << lib << " is loaded at start";
        // So do camera vision, the guardian and the OCR passes with their OpenCV work; OpenCV is
        // there only when the splash had to make its frosted panels (nothing kept in the cache).
        for (const char* lib : {"libglimmet_cv", "libsentrel_cv", "libdernwick_cv"})
            EXPECT_FALSE(mapped.contains(lib)) << lib << " is loaded at start";
        // The credential store (the key came in the environment), the synthetic input (only
        // asked whether it can send), the website preview server and the studio's zip export
        // open their libraries on first use.
        for (const char* lib : {"libzuvo_secret_service", "libsecret-1", "libXtst", "libglanceport", "libzip.so"})
            EXPECT_FALSE(mapped.contains(lib)) << lib << " is loaded at start";
        if (!mapped.contains("libdawnsheet_cv")) {
            EXPECT_FALSE(mapped.contains("libopencv_core")) << "OpenCV is loaded at start";
        }
    }

    // A tool owner's plugin in the folder puts its own declarations into the session's setup.
    const QByteArray setup = live.connections().front().setup;
    if (present.count("quorvane")) {
        for (const char* tool : {"\"file_merge\"", "\"window_arrange_side_by_side\"", "\"pdf_read_file\""})
            EXPECT_TRUE(setup.contains(tool)) << tool << " missing from the setup";
    }

    for (const QString& line : lines) {
        for (const FailureLine& f : FAILURE_LINES) {
            if (!line.startsWith(f.starts)) continue;
            bool one_absent = false;
            for (const QString& d : f.about) one_absent = one_absent || !present.count(d);
            EXPECT_TRUE(one_absent) << "reported although its plugin is in the build: " << line.toStdString();
        }
        static const QRegularExpression failed(QStringLiteral(R"(^\[ZUVO\] (\w+) start-up failed: )"));
        const auto m = failed.match(line);
        EXPECT_FALSE(m.hasMatch()) << line.toStdString();
        for (const QString& d : present) {
            EXPECT_FALSE(line.contains("No module named '" + d + "'")) << line.toStdString();
            EXPECT_FALSE(line.contains(d + " does not offer ")) << line.toStdString();
        }
    }
    for (const auto& [name, text] : LOADED_LINES) {
        if (present.count(name)) {
            EXPECT_TRUE(lines.contains(text)) << text.toStdString() << "\nconsole:\n" << out.toStdString();
        }
    }
    // The feature tools start with the window's worker: their root line and folders.
    if (present.count("trevix")) {
        EXPECT_TRUE(lines.contains("[KESMARFeatures v2] Root:" + features.path())) << out.toStdString();
        // This build has OpenCV's video capture (the camera backend beside the program).
        EXPECT_TRUE(out.contains("[KESMARFeatures v2] OpenCV:True ")) << out.toStdString();
        // Their folders are the user's: in the home's data folder, none beside the program.
        EXPECT_TRUE(QFileInfo(home.path() + "/.local/share/zuvo/KESMAR_memory").isDir());
        EXPECT_FALSE(QFileInfo::exists(features.path() + "/KESMAR_memory"));
    }
    EXPECT_FALSE(out.contains("startup-key-QQ42")) << "the key is never printed";

    // The productivity tools: set up in this home, declared to the model, started with the session.
    if (present.count("dernwick")) {
        const QByteArray sent = live.connections().front().setup;
        for (const char* n : {"\"memory_search\"", "\"task_create\"", "\"task_list\"", "\"proactive_check\""})
            EXPECT_TRUE(sent.contains(n)) << n;
        EXPECT_TRUE(QFileInfo::exists(home.path() + "/Documents/KESMAR_Data/memory/KESMAR_memory.db"));
        EXPECT_TRUE(QFileInfo::exists(home.path() + "/Documents/KESMAR_Data/tasks"));
        // The engine look-up at load decides whether init_advanced names the missing engine.
        const bool engine = !QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty();
        EXPECT_EQ(lines.contains("[OCR] Tesseract not found. Run: ocr_install() tool"), !engine);
    }

    // The tools of the deliverables present reach the model in the session's setup.
    const Json msg = Json::parse(setup.constData(), nullptr, false);
    std::set<std::string> tools;
    if (msg.is_object() && msg.contains("setup") && msg["setup"].contains("tools"))
        for (const Json& group : msg["setup"]["tools"])
            for (const Json& d : group.value("functionDeclarations", Json::array())) tools.insert(d.value("name", ""));
    const std::map<QString, std::vector<std::string>> TOOLS_OF = {
        {"pelloway", {"find_and_send_file", "find_file", "wa_send_file", "wa_send_newest_file"}},
    };
    for (const auto& [name, names] : TOOLS_OF) {
        if (!present.count(name)) continue;
        for (const std::string& t : names) EXPECT_TRUE(tools.count(t)) << t << " of " << name.toStdString() << " is not declared";
    }
}

// With the start-at-login module beside the orb and the guardian, the real program holds the
// single instance, starts hidden as the floating orb on "--background", and a second start asks
// it to bring its window forward and ends.
TEST(StartupProgram, ABackgroundStartIsTheOrbAndASecondStartShowsTheWindow) {
    const auto files = plugin_files(QStringLiteral(ZUVO_REAL_MODULES_DIR));
    for (const char* n : {"wakerun", "bobbinet", "sentrel", "rimshine"})
        if (!files.count(QLatin1String(n))) GTEST_SKIP() << n << " is not in the build";
    PrivateX x;
    ASSERT_TRUE(x.start()) << "Xvfb (package xvfb) is needed to start the program";
    QTemporaryDir home, tmp;
    zuvo::test::FakeLiveServer live(true);
    zuvo::test::FakeHttpServer rest(false);
    QProcessEnvironment env;
    ASSERT_NO_FATAL_FAILURE(env = program_env(home, tmp, x.display(), live, rest));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZUVO_OVIX_BIN), {"--background"});
    ASSERT_TRUE(p.waitForStarted(20000));
    const bool built = window_built(p, live);
    zuvo::platform::X11WindowSystem ws(x.display());
    const qint64 pid = p.processId();
    auto shown = [&](bool main) {
        for (const auto& w : ws.list())
            if (w.pid == pid && w.visible && w.title.startsWith(QStringLiteral("ZUVO — AI Voice Assistant")) == main) return true;
        return false;
    };
    const bool orb = built && zuvo::test::wait_until([&] { return shown(false); }, 20000);
    const bool main_hidden = !shown(true);
    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(ZUVO_OVIX_BIN), QStringList());
    const bool second_ended = second.waitForFinished(90000);
    const QString second_out = QString::fromUtf8(second.readAll());
    const bool brought = zuvo::test::wait_until([&] { return shown(true); }, 20000);
    p.terminate();
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    const QString out = QString::fromUtf8(p.readAll());
    ASSERT_TRUE(built) << "the window was not built; console:\n" << out.toStdString();
    EXPECT_FALSE(out.contains("[ZUVO] Floating orb not available")) << out.toStdString();
    EXPECT_TRUE(orb) << "no floating orb on screen; console:\n" << out.toStdString();
    EXPECT_TRUE(main_hidden) << "a background start keeps the main window hidden";
    ASSERT_TRUE(second_ended);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second_out.contains("[ZUVO] Pehle se chal rahi hai")) << second_out.toStdString();
    EXPECT_TRUE(brought) << "the running window did not come forward; console:\n" << out.toStdString();
}

// The facilities that need the application object (the clipboard, the screen) work in the program
// a user starts, where the modules load before the application exists: Word typing and ribbon
// buttons into a Word window in front, the feature tools' clipboard and screen, the productivity
// tools' screenshot. Tool calls come from the fake live server as the model sends them.
TEST(StartupProgram, ClipboardAndScreenToolsWorkInTheStartedProgram) {
    const auto files = plugin_files(QStringLiteral(ZUVO_REAL_MODULES_DIR));
    for (const char* n : {"quorvane", "trevix", "dernwick"})
        if (!files.count(QLatin1String(n))) GTEST_SKIP() << n << " is not in the build";
    ZUVO_PRIVATE_X(x, zuvo::test::PrivateX::Options{true});
    QTemporaryDir home, tmp;
    ASSERT_TRUE(QDir(home.path()).mkpath(".ovix"));
    QString error;
    ASSERT_TRUE(zuvo::write_file_atomic(home.path() + "/.ovix/config.json", R"({"setup_asked": true})", &error))
        << error.toStdString();
    zuvo::test::FakeLiveServer live(true);
    zuvo::test::FakeHttpServer rest(false);
    rest.handle("/v1beta/models/", [](const zuvo::test::RecordedRequest&) {
        return zuvo::test::FakeReply{200, R"({"candidates": [{"content": {"parts": [{"text": "A grey desktop with one window."}]}}]})"};
    });
    QProcess p;
    p.setProcessEnvironment(program_env(home, tmp, x.display(), live, rest));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZUVO_OVIX_BIN), QStringList());
    ASSERT_TRUE(p.waitForStarted(20000));
    struct Ender {
        QProcess& p;
        ~Ender() {
            if (p.state() == QProcess::NotRunning) return;
            p.terminate();
            if (!p.waitForFinished(15000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    } ender{p};
    ASSERT_TRUE(window_built(p, live)) << QString::fromUtf8(p.readAll()).toStdString();
    zuvo::test::wait_until([] { return false; }, 1500);  // the window settles

    int n = 0;
    auto call = [&](const std::string& name, const Json& args) {
        const std::string id = "c" + std::to_string(++n);
        live.send(0, Json{{"toolCall", {{"functionCalls", Json::array({Json{{"id", id}, {"name", name}, {"args", args}}})}}}});
        QString result = QStringLiteral("(no answer)");
        zuvo::test::wait_until([&] {
            for (const Json& msg : live.messages(0)) {
                if (!msg.contains("toolResponse")) continue;
                for (const Json& r : msg["toolResponse"]["functionResponses"])
                    if (r.value("id", "") == id) {
                        const Json& res = r["response"].contains("result") ? r["response"]["result"] : r["response"];
                        result = res.is_string() ? zuvo::qs(res.get<std::string>()) : zuvo::qs(res.dump());
                        return true;
                    }
            }
            return false;
        }, 30000);
        return result;
    };

    // A Word window in front: the text goes in through the clipboard and ctrl+v, the button as its keys.
    zuvo::test::TestXWindow word(x.display(), {QStringLiteral("Report draft - Word"), QStringLiteral("OpusApp"),
                                                QRect(200, 150, 600, 400), true, 0, true});
    ASSERT_TRUE(word.wait_mapped());
    zuvo::platform::X11WindowSystem ws(x.display());
    auto front = [&] {
        ws.activate(zuvo::platform::WindowId(word.id()));
        return zuvo::test::wait_until([&] {
            const auto a = ws.active();
            return a && quint64(a->id) == word.id();
        }, 5000);
    };
    ASSERT_TRUE(front());
    EXPECT_EQ(call("word_type_text", Json{{"text", "Hello from Zuvo"}}), "✅ Text type kiya (clipboard method)");
    EXPECT_TRUE(zuvo::test::wait_until([&] { return word.pastes().contains("text:Hello from Zuvo"); }, 5000))
        << word.pastes().join(' ').toStdString();
    ASSERT_TRUE(front());
    EXPECT_EQ(call("word_click_button", Json{{"button_name", "bold"}}), "✅ 'bold' button click hua");
    EXPECT_TRUE(zuvo::test::wait_until([&] { return word.keys().contains("ctrl+b"); }, 5000)) << word.keys().join(' ').toStdString();

    // The feature tools' clipboard and screen.
    EXPECT_EQ(call("clipboard_action", Json{{"action", "set"}, {"text", "notes for later"}}), "✅ Clipboard set");
    EXPECT_EQ(call("clipboard_action", Json{{"action", "get"}}), "📋 Clipboard:\nnotes for later");
    const QString screen = call("analyze_screen", Json{{"prompt", "What is on the screen?"}});
    EXPECT_EQ(screen, "🖥️ Screen analyzed\n\n👁️ What I see:\nA grey desktop with one window.") << screen.toStdString();

    // The productivity tools' screenshot.
    const QString status = call("check_ocr_status", Json::object());
    EXPECT_TRUE(status.contains("Qt (screenshot) : ✅")) << status.toStdString();
}

}  // namespace
