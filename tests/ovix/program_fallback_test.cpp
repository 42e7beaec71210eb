// The ovix program as users start it (build/bin/ovix with its real modules folder, a private HOME
// and TMPDIR, on a private X server) on a live model other than the default, against a TLS live
// peer that closes each new session with 1013 "try again later". Two quick failures fall back to
// the default model, and the chat shows the code the peer sent. The chat is read as a screen
// reader reads it: the window's accessible texts, over a private session bus that the program's
// accessibility bridge finds through the display (AT_SPI_BUS on the root window).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "zuvo/files.h"
#include "zuvo/json.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/fake_services_env.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"
// Last: Xlib's macros (None, Bool, Status) must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using zuvo::Json;

// An accessible object: the bus name that serves it and its path.
struct AccessibleRef {
    QString service;
    QDBusObjectPath path;
};
using AccessibleRefs = QList<AccessibleRef>;

}  // namespace

Q_DECLARE_METATYPE(AccessibleRef)
Q_DECLARE_METATYPE(AccessibleRefs)

namespace {

QDBusArgument& operator<<(QDBusArgument& a, const AccessibleRef& r) {
    a.beginStructure();
    a << r.service << r.path;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, AccessibleRef& r) {
    a.beginStructure();
    a >> r.service >> r.path;
    a.endStructure();
    return a;
}

// A session bus of this test's own, named on the display as its accessibility bus.
class AccessibilityBus {
public:
    ~AccessibilityBus() {
        if (bus_) QDBusConnection::disconnectFromBus(QStringLiteral("a11y-reader"));
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
        daemon_.waitForFinished(2000);
    }

    QString start(const QString& display) {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (exe.isEmpty()) return QStringLiteral("dbus-daemon (package dbus-daemon) is not installed");
        daemon_.start(exe, {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(10000)) return QStringLiteral("dbus-daemon did not start");
        QByteArray out;
        zuvo::test::wait_until([&] {
            out += daemon_.readAllStandardOutput();
            return out.contains('\n') || daemon_.state() == QProcess::NotRunning;
        }, 20000);
        address_ = QString::fromUtf8(out.trimmed());
        if (address_.isEmpty()) return QStringLiteral("dbus-daemon gave no address");
        Display* d = XOpenDisplay(display.toLocal8Bit().constData());
        if (!d) return QStringLiteral("cannot open the display");
        const QByteArray value = address_.toUtf8();
        XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "AT_SPI_BUS", False), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.constData()), value.size());
        XCloseDisplay(d);
        qDBusRegisterMetaType<AccessibleRef>();
        qDBusRegisterMetaType<AccessibleRefs>();
        bus_ = true;
        return QString();
    }
    QString address() const { return address_; }

    // Every accessible name of the applications on the bus, depth first.
    QStringList texts() const {
        QStringList out;
        visit([&](const QDBusConnection&, const AccessibleRef&, const QString& name) {
            if (!name.isEmpty()) out << name;
            return false;
        });
        return out;
    }

    // Does the default action (a click) of the first object named `name` that has one.
    bool press(const QString& name) const {
        return visit([&](const QDBusConnection& c, const AccessibleRef& ref, const QString& n) {
            if (n.trimmed() != name) return false;
            const QDBusReply<bool> done = c.call(QDBusMessage::createMethodCall(
                ref.service, ref.path.path(), "org.a11y.atspi.Action", "DoAction") << 0, QDBus::Block, 5000);
            return done.isValid() && done.value();
        });
    }

private:
    // Calls `fn` with each object and its name until it returns true; true then.
    bool visit(const std::function<bool(const QDBusConnection&, const AccessibleRef&, const QString&)>& fn) const {
        QDBusConnection c = QDBusConnection::connectToBus(address_, QStringLiteral("a11y-reader"));
        if (!c.isConnected()) return false;
        std::function<bool(const AccessibleRef&, int)> walk = [&](const AccessibleRef& ref, int depth) {
            QDBusMessage get = QDBusMessage::createMethodCall(ref.service, ref.path.path(),
                                                              "org.freedesktop.DBus.Properties", "Get");
            get << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
            const QDBusMessage name = c.call(get, QDBus::Block, 5000);
            if (name.type() != QDBusMessage::ReplyMessage) return false;
            if (fn(c, ref, name.arguments().value(0).value<QDBusVariant>().variant().toString())) return true;
            if (depth > 60) return false;
            const QDBusReply<AccessibleRefs> kids = c.call(QDBusMessage::createMethodCall(
                ref.service, ref.path.path(), "org.a11y.atspi.Accessible", "GetChildren"), QDBus::Block, 5000);
            if (!kids.isValid()) return false;
            for (const AccessibleRef& k : kids.value())
                if (walk(k, depth + 1)) return true;
            return false;
        };
        for (const QString& bus_name : c.interface()->registeredServiceNames().value())
            if (bus_name.startsWith(':') && bus_name != c.baseService() &&
                walk(AccessibleRef{bus_name, QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))}, 0))
                return true;
        return false;
    }

    QProcess daemon_;
    QString address_;
    bool bus_ = false;
};

const char* const TRY_LATER = "The service is busy, try again later.";

}  // namespace

TEST(OvixProgram, TryAgainLaterOnAnotherModelFallsBackAndTheChatShowsTheCode) {
    ZUVO_PRIVATE_X(x);
    AccessibilityBus a11y;
    const QString why = a11y.start(x.display());
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();

    zuvo::test::FakeLiveServer live(true);
    zuvo::test::FakeHttpServer rest(false);
    Json close = Json{{"steps", Json::array({Json{{"after_ms", 20}, {"close", {{"code", 1013}, {"reason", TRY_LATER}}}}})}};
    live.set_scenario(Json{{"connections", Json::array({close, close, Json::object()})}});

    // A returning user who picked the native-audio model.
    QTemporaryDir home, tmp, cache;
    QDir(home.path()).mkpath(QStringLiteral(".ovix"));
    ASSERT_TRUE(zuvo::write_file_atomic(home.path() + "/.ovix/config.json",
                                        "{\n  \"setup_asked\": true,\n  \"live_model\": \"native\"\n}"));
    QProcessEnvironment env = zuvo::test::user_program_env(QString::fromStdString(rest.base_url()), live.host(),
                                                           home.path(), tmp.path(), x.display());
    env.insert("XDG_CACHE_HOME", cache.path());
    env.insert("DBUS_SESSION_BUS_ADDRESS", a11y.address());
    env.insert("GEMINI_API_KEY", "program-key-QQ42");
    env.insert("ZUVO_TREVIX_ROOT", home.path() + "/program");
    env.insert("ZUVO_VIZMORN_ROOT", home.path() + "/program");

    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZUVO_OVIX_BIN), QStringList());
    ASSERT_TRUE(p.waitForStarted(20000));
    const bool third = zuvo::test::wait_until([&] {
        return !live.messages(2).empty() || p.state() == QProcess::NotRunning;
    }, 120000) && p.state() == QProcess::Running;

    const QString warning = QStringLiteral("2.5 Flash Native Audio abhi server par stable nahi (error) — Gemini 3.1 par wapas aa gaye");
    QStringList texts;
    auto shown = [&](const QString& needle) {
        for (const QString& t : texts)
            if (t.contains(needle)) return true;
        return false;
    };
    // The chat keeps its lines as text until it is first seen: open it from the sidebar.
    const bool opened = third && zuvo::test::wait_until([&] { return a11y.press(QStringLiteral("Chat")); }, 30000);
    const bool chat = opened && zuvo::test::wait_until([&] {
        texts = a11y.texts();
        return shown(warning) && shown(QStringLiteral("Connection closed: 1013"));
    }, 60000);

    p.terminate();
    if (!p.waitForFinished(20000)) p.kill();
    p.waitForFinished(5000);
    const QString out = QString::fromUtf8(p.readAll());
    ASSERT_TRUE(third) << "no third session; console:\n" << out.toStdString();

    const auto conns = live.connections();
    for (int i : {0, 1}) {
        EXPECT_TRUE(conns[size_t(i)].target.contains(".v1alpha.")) << i;
        EXPECT_EQ(live.messages(i)[0]["setup"]["model"], "models/gemini-2.5-flash-native-audio-latest") << i;
        EXPECT_EQ(conns[size_t(i)].server_close_code, 1013) << i;
    }
    EXPECT_TRUE(conns[2].target.contains(".v1beta."));
    EXPECT_EQ(live.messages(2)[0]["setup"]["model"], "models/gemini-3.1-flash-live-preview");
    Json config;
    ASSERT_EQ(zuvo::read_json_file(home.path() + "/.ovix/config.json", config), zuvo::StoreState::Ok);
    EXPECT_EQ(config.value("live_model", ""), "3.1");

    EXPECT_EQ(out.count(QStringLiteral("[ZUVO] Connection closed: received 1013 (try again later) ") + TRY_LATER), 2) << out.toStdString();
    EXPECT_FALSE(out.contains("1002")) << out.toStdString();
    EXPECT_TRUE(opened) << "no Chat item to press";
    EXPECT_TRUE(chat) << "accessible texts:\n" << texts.join('\n').toStdString();
    EXPECT_FALSE(shown(QStringLiteral("Connection closed: 1002")));
}
