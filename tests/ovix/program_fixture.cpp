#include "program_fixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QStandardPaths>
#include <functional>

#include "zuvo/files.h"
#include "zuvo_test/fake_services_env.h"
#include "zuvo_test/wait.h"
// Last: Xlib's macros (None, Bool, Status) must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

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

const char* const MAIN_WINDOW_TITLE = "ZUVO — AI Voice Assistant v8.0 | ZUVO Coder";

// A window property of 8-bit items, as bytes.
QByteArray text_property(Display* d, Window w, Atom name, Atom type) {
    Atom got = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray out;
    if (XGetWindowProperty(d, w, name, 0, 1024, False, type, &got, &format, &n, &after, &data) == Success && data &&
        format == 8)
        out = QByteArray(reinterpret_cast<const char*>(data), int(n));
    if (data) XFree(data);
    return out;
}

long cardinal_property(Display* d, Window w, Atom name) {
    Atom got = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    long out = -1;
    if (XGetWindowProperty(d, w, name, 0, 1, False, XA_CARDINAL, &got, &format, &n, &after, &data) == Success && data &&
        format == 32 && n == 1)
        out = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return out;
}

}  // namespace

namespace program_test {

struct AccessibilityBus::Impl {
    QProcess daemon;
    QString address;
    bool bus = false;

    // Calls `fn` with each object and its name until it returns true; true then.
    bool visit(const std::function<bool(const QDBusConnection&, const AccessibleRef&, const QString&)>& fn) const {
        QDBusConnection c = QDBusConnection::connectToBus(address, QStringLiteral("a11y-reader"));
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
};

AccessibilityBus::AccessibilityBus() : impl_(std::make_unique<Impl>()) {}

AccessibilityBus::~AccessibilityBus() {
    if (impl_->bus) QDBusConnection::disconnectFromBus(QStringLiteral("a11y-reader"));
    if (impl_->daemon.state() == QProcess::NotRunning) return;
    impl_->daemon.terminate();
    if (!impl_->daemon.waitForFinished(5000)) impl_->daemon.kill();
    impl_->daemon.waitForFinished(2000);
}

QString AccessibilityBus::start(const QString& display) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (exe.isEmpty()) return QStringLiteral("dbus-daemon (package dbus-daemon) is not installed");
    QProcess& daemon = impl_->daemon;
    daemon.start(exe, {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(10000)) return QStringLiteral("dbus-daemon did not start");
    QByteArray out;
    zuvo::test::wait_until([&] {
        out += daemon.readAllStandardOutput();
        return out.contains('\n') || daemon.state() == QProcess::NotRunning;
    }, 20000);
    impl_->address = QString::fromUtf8(out.trimmed());
    if (impl_->address.isEmpty()) return QStringLiteral("dbus-daemon gave no address");
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d) return QStringLiteral("cannot open the display");
    const QByteArray value = impl_->address.toUtf8();
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "AT_SPI_BUS", False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.constData()), value.size());
    XCloseDisplay(d);
    qDBusRegisterMetaType<AccessibleRef>();
    qDBusRegisterMetaType<AccessibleRefs>();
    impl_->bus = true;
    return QString();
}

QString AccessibilityBus::address() const { return impl_->address; }

QStringList AccessibilityBus::texts() const {
    QStringList out;
    impl_->visit([&](const QDBusConnection&, const AccessibleRef&, const QString& name) {
        if (!name.isEmpty()) out << name;
        return false;
    });
    return out;
}

bool AccessibilityBus::press(const QString& name) const {
    return impl_->visit([&](const QDBusConnection& c, const AccessibleRef& ref, const QString& n) {
        if (n.trimmed() != name) return false;
        const QDBusReply<bool> done = c.call(QDBusMessage::createMethodCall(
            ref.service, ref.path.path(), "org.a11y.atspi.Action", "DoAction") << 0, QDBus::Block, 5000);
        return done.isValid() && done.value();
    });
}

UserProgram::UserProgram(const QString& display, const QString& rest_base_url, const QString& live_host,
                         const QString& bus_address, const QByteArray& config)
    : display_(display) {
    QDir(home()).mkpath(QStringLiteral(".ovix"));
    zuvo::write_file_atomic(home() + "/.ovix/config.json", config);
    QProcessEnvironment env = zuvo::test::user_program_env(rest_base_url, live_host, home(), tmp_.path(), display);
    env.insert("XDG_CACHE_HOME", cache_.path());
    if (!bus_address.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", bus_address);
    env.insert("GEMINI_API_KEY", "program-key-QQ42");
    // The feature tools' and the face check's folders go into the home, not beside the modules.
    env.insert("ZUVO_TREVIX_ROOT", home() + "/program");
    env.insert("ZUVO_VIZMORN_ROOT", home() + "/program");
    p_.setProcessEnvironment(env);
    p_.setProcessChannelMode(QProcess::MergedChannels);
}

UserProgram::~UserProgram() { end(); }

bool UserProgram::start() {
    p_.start(QStringLiteral(ZUVO_OVIX_BIN), QStringList());
    return p_.waitForStarted(20000);
}

bool UserProgram::request_close() {
    Display* d = XOpenDisplay(display_.toLocal8Bit().constData());
    if (!d) return false;
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    const Atom name_atom = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned int n = 0;
    bool sent = false;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
        for (unsigned int i = 0; i < n && !sent; ++i) {
            if (cardinal_property(d, kids[i], pid_atom) != long(p_.processId())) continue;
            if (QString::fromUtf8(text_property(d, kids[i], name_atom, utf8)) != QString::fromUtf8(MAIN_WINDOW_TITLE))
                continue;
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = kids[i];
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(delete_window);
            e.xclient.data.l[1] = CurrentTime;
            sent = XSendEvent(d, kids[i], False, NoEventMask, &e) != 0;
        }
        if (kids) XFree(kids);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return sent;
}

bool UserProgram::wait_exit(int ms) {
    zuvo::test::wait_until([&] {
        out_ += p_.readAll();
        return p_.state() == QProcess::NotRunning;
    }, ms);
    out_ += p_.readAll();
    return p_.state() == QProcess::NotRunning;
}

void UserProgram::end() {
    if (p_.state() == QProcess::NotRunning) return;
    p_.terminate();
    if (!p_.waitForFinished(20000)) p_.kill();
    p_.waitForFinished(5000);
    out_ += p_.readAll();
}

QString UserProgram::console() {
    out_ += p_.readAll();
    return QString::fromUtf8(out_);
}

}  // namespace program_test
