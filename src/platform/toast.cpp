#include "zuvo/toast.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QProcess>
#include <QVariantMap>
#include <atomic>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zuvo::platform {

namespace {
std::atomic<Toasts*> installed_toasts{nullptr};
std::atomic<int> connection_counter{0};

const char* const SERVICE = "org.freedesktop.Notifications";
const char* const PATH = "/org/freedesktop/Notifications";
const char* const INTERFACE = "org.freedesktop.Notifications";

ToastError error(const QString& what) { return ToastError(what.toStdString()); }
}  // namespace

// --- D-Bus -------------------------------------------------------------------------------------

DBusToasts::DBusToasts(QString bus_address) : bus_address_(std::move(bus_address)) {
    if (!bus_address_.isEmpty())
        connection_name_ = QStringLiteral("zuvo_toasts_%1").arg(connection_counter.fetch_add(1));
}

QString DBusToasts::escape_body(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&')) out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<')) out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>')) out += QStringLiteral("&gt;");
        else out += c;
    }
    return out;
}

void DBusToasts::show(const Toast& toast) {
    QDBusConnection bus = bus_address_.isEmpty() ? QDBusConnection::sessionBus()
                                                 : QDBusConnection::connectToBus(bus_address_, connection_name_);
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        throw error(QStringLiteral("no D-Bus session bus") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon) throw error(QStringLiteral("the D-Bus session bus has no bus daemon"));
    const QDBusReply<bool> present = daemon->isServiceRegistered(QString::fromLatin1(SERVICE));
    if (!present.isValid()) throw error(present.error().message());
    if (!present.value()) {
        const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
        if (!activatable.isValid() || !activatable.value().contains(QString::fromLatin1(SERVICE)))
            throw error(QStringLiteral("no notification service on the D-Bus session bus"));
    }

    // Servers that read body markup would take "<b>" in a name as markup: escape for them only,
    // since the others show the text as it stands.
    const QDBusMessage caps = QDBusMessage::createMethodCall(QString::fromLatin1(SERVICE), QString::fromLatin1(PATH),
                                                             QString::fromLatin1(INTERFACE), QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(caps, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [bus, toast](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QStringList> reply = *w;
        const bool markup = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
        QDBusMessage notify = QDBusMessage::createMethodCall(QString::fromLatin1(SERVICE), QString::fromLatin1(PATH),
                                                             QString::fromLatin1(INTERFACE), QStringLiteral("Notify"));
        notify << toast.app_id << uint(0) << QString() << toast.title << (markup ? escape_body(toast.text) : toast.text)
               << QStringList() << QVariantMap() << int(-1);
        QDBusConnection(bus).send(notify);
        w->deleteLater();
    });
}

// --- PowerShell --------------------------------------------------------------------------------

QString PowerShellToasts::quote(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == 0) continue;  // a command line cannot carry it
        out += c;
        if (u == '\'' || (u >= 0x2018 && u <= 0x201B)) out += c;
    }
    return out;
}

QString PowerShellToasts::script(const Toast& toast) {
    return QStringLiteral(
               "[Windows.UI.Notifications.ToastNotificationManager,Windows.UI.Notifications,ContentType=WindowsRuntime]"
               "|Out-Null;$T=[Windows.UI.Notifications.ToastTemplateType]::ToastText02;"
               "$X=[Windows.UI.Notifications.ToastNotificationManager]::GetTemplateContent($T);"
               "$N=$X.GetElementsByTagName('text');$N[0].AppendChild($X.CreateTextNode('") +
           quote(toast.title) + QStringLiteral("'))|Out-Null;$N[1].AppendChild($X.CreateTextNode('") + quote(toast.text) +
           QStringLiteral("'))|Out-Null;[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('") +
           quote(toast.app_id) + QStringLiteral("').Show($X)");
}

QStringList PowerShellToasts::arguments(const Toast& toast) {
    return {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-Command"), script(toast)};
}

void PowerShellToasts::show(const Toast& toast) {
#ifdef _WIN32
    QProcess process;
    process.setProgram(QString::fromLatin1(PROGRAM));
    process.setArguments(arguments(toast));
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
    if (!process.startDetached()) throw error(process.errorString());
#else
    (void)toast;
    throw error(QStringLiteral("PowerShell toasts exist only on Windows"));
#endif
}

Toasts& toasts() {
#ifdef _WIN32
    static PowerShellToasts system;
#else
    static DBusToasts system;
#endif
    Toasts* t = installed_toasts.load();
    return t ? *t : system;
}

void set_toasts(Toasts* backend) { installed_toasts.store(backend); }

}  // namespace zuvo::platform
