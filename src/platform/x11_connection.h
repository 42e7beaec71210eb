#pragma once
// A connection to an X display whose protocol errors are caught and read back instead of
// ending the process (Xlib's default). Internal to the platform layer.
#include <QString>
#include <X11/Xlib.h>

namespace zuvo::platform::x11 {

class Connection {
public:
    // `name` empty: $DISPLAY.
    explicit Connection(const QString& name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }
    // Why it could not open.
    QString open_error() const;

    // Flushes and waits for the server; the first error since the last call, empty when none.
    QString sync_error();
    // Forgets recorded errors (after a request whose failure is expected).
    void clear_errors();
    // True when the connection broke (server gone).
    bool broken() const;

    Atom atom(const char* name) const;

private:
    Display* display_ = nullptr;
    QString name_;
};

}  // namespace zuvo::platform::x11
