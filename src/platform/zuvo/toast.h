#pragma once
// Desktop notifications of two lines (a title and a text) under a notifier id: on Windows one
// PowerShell process over the Windows Runtime toast API (template ToastText02), started without
// a console window and not waited for; elsewhere the freedesktop notification service on the
// D-Bus session bus. Tests install a FakeToasts.
#include <QString>
#include <QStringList>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zuvo::platform {

class ToastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Toast {
    QString app_id;  // notifier id (the application name on D-Bus)
    QString title;   // first line
    QString text;    // second line, shown verbatim
};

class Toasts {
public:
    virtual ~Toasts() = default;
    // Hands the toast to the desktop; throws ToastError when it cannot be handed over. What the
    // desktop does with it afterwards is not awaited.
    virtual void show(const Toast& toast) = 0;
};

// org.freedesktop.Notifications.Notify on the session bus (or on the bus at `bus_address`).
// The text goes as the body: escaped for servers that read body markup, plain for the others.
// Must be called on a thread with an event loop (the call and its capability check are queued).
class DBusToasts : public Toasts {
public:
    explicit DBusToasts(QString bus_address = {});
    void show(const Toast& toast) override;

    // Body markup escaping: &, < and > as entities.
    static QString escape_body(const QString& text);

private:
    QString bus_address_;
    QString connection_name_;
};

// Windows PowerShell with the Windows Runtime toast types. Elsewhere `show` fails.
class PowerShellToasts : public Toasts {
public:
    static constexpr const char* PROGRAM = "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
    void show(const Toast& toast) override;

    // `text` made safe inside a single-quoted PowerShell literal: every single-quote character
    // (the apostrophe and U+2018 to U+201B) doubled.
    static QString quote(const QString& text);
    // The script: load the notification types, fill ToastText02's two text elements, show it
    // through a notifier for the id. Every value stands quoted inside its own literal.
    static QString script(const Toast& toast);
    // -NoProfile -ExecutionPolicy Bypass -Command <script>
    static QStringList arguments(const Toast& toast);
};

// The process-wide notifier: PowerShell on Windows, D-Bus elsewhere, unless a test installed one.
Toasts& toasts();
void set_toasts(Toasts* backend);  // nullptr restores the system one

}  // namespace zuvo::platform
