// Toasts: the PowerShell script's quoting (pure), the fake, and the D-Bus backend against a
// notification service of the test's own on a private bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

#include "zuvo/toast.h"
#include "zuvo_test/fake_toast.h"
#include "zuvo_test/wait.h"

using namespace zuvo::platform;

namespace {

const QString kPrefix = QStringLiteral(
    "[Windows.UI.Notifications.ToastNotificationManager,Windows.UI.Notifications,ContentType=WindowsRuntime]|Out-Null;"
    "$T=[Windows.UI.Notifications.ToastTemplateType]::ToastText02;"
    "$X=[Windows.UI.Notifications.ToastNotificationManager]::GetTemplateContent($T);"
    "$N=$X.GetElementsByTagName('text');$N[0].AppendChild($X.CreateTextNode('KESMAR Ready'))|Out-Null;"
    "$N[1].AppendChild($X.CreateTextNode('");
const QString kSuffix = QStringLiteral(
    "'))|Out-Null;[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('KESMAR').Show($X)");

Toast ready(const QString& text) { return {QStringLiteral("KESMAR"), QStringLiteral("KESMAR Ready"), text}; }

// Splits a script into its single-quoted literals the way PowerShell reads them ('' is a quote
// inside); the text outside the literals is returned with each literal replaced by "L".
QString outside_literals(const QString& script, QStringList* literals) {
    QString outside, current;
    bool in = false;
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        const ushort u = c.unicode();
        const bool quote = u == '\'' || (u >= 0x2018 && u <= 0x201B);
        if (!in) {
            if (quote) in = true, current.clear(), outside += QLatin1Char('L');
            else outside += c;
        } else if (quote) {
            const ushort next = i + 1 < script.size() ? script[i + 1].unicode() : 0;
            if (next == '\'' || (next >= 0x2018 && next <= 0x201B)) current += c, ++i;
            else in = false, literals->append(current);
        } else {
            current += c;
        }
    }
    return outside;
}

}  // namespace

TEST(PowerShellToast, ScriptArgumentsAndQuoting) {
    const QString text = QStringLiteral("Hello Ravi! Ctrl+Alt+A = KESMAR  |  Ctrl+Alt+B = Mini bar");
    EXPECT_EQ(PowerShellToasts::script(ready(text)), kPrefix + text + kSuffix);
    EXPECT_EQ(PowerShellToasts::arguments(ready(text)),
              (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", kPrefix + text + kSuffix}));
    EXPECT_STREQ(PowerShellToasts::PROGRAM, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");

    struct Case {
        QString in, quoted;
    } cases[] = {
        {QStringLiteral("D'Souza"), QStringLiteral("D''Souza")},
        {QString::fromUtf8("\u2018a\u2019b\u201Ac\u201B"), QString::fromUtf8("\u2018\u2018a\u2019\u2019b\u201A\u201Ac\u201B\u201B")},
        {QStringLiteral("'"), QStringLiteral("''")},
        {QStringLiteral("$(Stop-Computer) \"x\" `n; ;"), QStringLiteral("$(Stop-Computer) \"x\" `n; ;")},
        {QString::fromUtf8("\u201Cdouble\u201D"), QString::fromUtf8("\u201Cdouble\u201D")},
    };
    for (const Case& c : cases) EXPECT_EQ(PowerShellToasts::quote(c.in), c.quoted) << c.in.toStdString();

    // Whatever the name holds, the script has the same shape: three literals, the text intact
    // as the second, and nothing of it outside a literal.
    QStringList base_literals;
    const QString base_shape = outside_literals(PowerShellToasts::script(ready(QStringLiteral("x"))), &base_literals);
    for (const QString& name : {QStringLiteral("O'Brien'); Remove-Item C:\\ -Recurse; ('"),
                               QString::fromUtf8("\u2019)) | iex; \u2018"), QStringLiteral("''''")}) {
        const QString shown = QStringLiteral("Hello ") + name + QStringLiteral("! ");
        QStringList literals;
        EXPECT_EQ(outside_literals(PowerShellToasts::script(ready(shown)), &literals), base_shape);
        const QStringList expected{"text", "KESMAR Ready", shown, "KESMAR"};
        EXPECT_EQ(literals, expected);
    }
#ifndef _WIN32
    PowerShellToasts ps;
    EXPECT_THROW(ps.show(ready(QStringLiteral("x"))), ToastError);
#endif
}

TEST(FakeToast, RecordsAndFails) {
    FakeToasts fake;
    set_toasts(&fake);
    toasts().show(ready(QStringLiteral("one")));
    fake.fail(QStringLiteral("no desktop"));
    try {
        toasts().show(ready(QStringLiteral("two")));
        ADD_FAILURE() << "no throw";
    } catch (const ToastError& e) {
        EXPECT_STREQ(e.what(), "no desktop");
    }
    set_toasts(nullptr);
    ASSERT_EQ(fake.shown().size(), 1u);
    EXPECT_EQ(fake.shown()[0].text, QStringLiteral("one"));
}

// --- D-Bus --------------------------------------------------------------------------------------

class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList caps;
    struct Call {
        QString app, icon, summary, body;
        uint replaces;
        int timeout;
    };
    std::vector<Call> calls;
public slots:
    QStringList GetCapabilities() { return caps; }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int timeout) {
        calls.push_back({app, icon, summary, body, replaces, timeout});
        return uint(calls.size());
    }
};

class PrivateBus {
public:
    bool start(QString* why) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return *why = QStringLiteral("dbus-daemon is not installed"), false;
        const QString conf = dir_.path() + QStringLiteral("/bus.conf");
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly)) return *why = QStringLiteral("cannot write the bus config"), false;
        f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                               "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                               "</busconfig>\n")
                    .arg(dir_.path())
                    .toUtf8());
        f.close();
        bus_.start(daemon, {"--config-file=" + conf, "--nofork", "--print-address=1"});
        if (!bus_.waitForStarted(10000)) return *why = bus_.errorString(), false;
        if (!zuvo::test::wait_until([&] { return bus_.canReadLine(); }, 10000)) return *why = "no bus address", false;
        address = QString::fromUtf8(bus_.readLine()).trimmed();
        return true;
    }
    ~PrivateBus() {
        bus_.terminate();
        if (!bus_.waitForFinished(3000)) bus_.kill(), bus_.waitForFinished(2000);
    }
    QString address;

private:
    QTemporaryDir dir_;
    QProcess bus_;
};

TEST(DBusToast, NotifiesFromTheAppNameWithTheBodyEscapedForMarkupServers) {
    PrivateBus bus;
    QString why;
    if (!bus.start(&why)) GTEST_SKIP() << why.toStdString();
    const QString text = QStringLiteral("Hello <b>Ravi</b> & co! Ctrl+Alt+A = KESMAR");

    {  // No service on the bus: an honest failure.
        DBusToasts none(bus.address);
        EXPECT_THROW(none.show(ready(text)), ToastError);
    }

    QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("toast_test_service"));
    ASSERT_TRUE(service.isConnected());
    NotificationService server;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

    DBusToasts toasts(bus.address);
    server.caps = QStringList{QStringLiteral("body"), QStringLiteral("body-markup")};
    toasts.show(ready(text));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return server.calls.size() == 1; }));
    EXPECT_EQ(server.calls[0].app, QStringLiteral("KESMAR"));
    EXPECT_EQ(server.calls[0].summary, QStringLiteral("KESMAR Ready"));
    EXPECT_EQ(server.calls[0].body, QStringLiteral("Hello &lt;b&gt;Ravi&lt;/b&gt; &amp; co! Ctrl+Alt+A = KESMAR"));
    EXPECT_EQ(server.calls[0].replaces, 0u);
    EXPECT_EQ(server.calls[0].icon, QString());
    EXPECT_EQ(server.calls[0].timeout, -1);

    server.caps = QStringList{QStringLiteral("body")};  // a plain-text server shows the text as it stands
    toasts.show(ready(text));
    ASSERT_TRUE(zuvo::test::wait_until([&] { return server.calls.size() == 2; }));
    EXPECT_EQ(server.calls[1].body, text);

    service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("toast_test_service"));
}

#include "toast_test.moc"
