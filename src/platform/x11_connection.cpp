#include "x11_connection.h"

#include <map>
#include <mutex>

namespace zuvo::platform::x11 {
namespace {

struct State {
    std::string first_error;
    bool broken = false;
};

// Never destroyed: a connection held by another static (the process-wide input) closes during
// exit, after statics made later than it are gone.
std::mutex& registry_mutex() {
    static auto* m = new std::mutex;
    return *m;
}
// Our displays and what went wrong on them.
std::map<Display*, State>& registry() {
    static auto* r = new std::map<Display*, State>;
    return *r;
}
XErrorHandler previous_handler = nullptr;
XIOErrorHandler previous_io_handler = nullptr;

int on_error(Display* d, XErrorEvent* e) {
    {
        std::lock_guard<std::mutex> lock(registry_mutex());
        const auto it = registry().find(d);
        if (it != registry().end()) {
            if (it->second.first_error.empty()) {
                char text[256] = {0};
                XGetErrorText(d, e->error_code, text, sizeof text);
                it->second.first_error = text;
            }
            return 0;
        }
    }
    // Not ours: whoever handled errors before us decides.
    return previous_handler ? previous_handler(d, e) : 0;
}

// Xlib's own handler ends the process when a connection breaks; for ours it returns, so that
// the exit handler below marks the connection broken and the process goes on.
int on_io_error(Display* d) {
    {
        std::lock_guard<std::mutex> lock(registry_mutex());
        if (registry().count(d)) return 0;
    }
    return previous_io_handler ? previous_io_handler(d) : 0;
}

void on_io_exit(Display* d, void*) {
    // Returning keeps the process alive; the connection is unusable from here on.
    std::lock_guard<std::mutex> lock(registry_mutex());
    const auto it = registry().find(d);
    if (it != registry().end()) it->second.broken = true;
}

}  // namespace

Connection::Connection(const QString& name) : name_(name) {
    const QByteArray n = name.toLocal8Bit();
    display_ = XOpenDisplay(name.isEmpty() ? nullptr : n.constData());
    if (!display_) return;
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry()[display_] = State();
    // Installed again each time: a toolkit may have put its own handler in since.
    const XErrorHandler prev = XSetErrorHandler(on_error);
    if (prev != on_error) previous_handler = prev;
    const XIOErrorHandler prev_io = XSetIOErrorHandler(on_io_error);
    if (prev_io != on_io_error) previous_io_handler = prev_io;
    XSetIOErrorExitHandler(display_, on_io_exit, nullptr);
}

Connection::~Connection() {
    if (!display_) return;
    // A broken connection is closed too: Xlib sends nothing on it then, and frees the display.
    XCloseDisplay(display_);
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry().erase(display_);
}

QString Connection::open_error() const {
    const QString n = name_.isEmpty() ? QString::fromLocal8Bit(qgetenv("DISPLAY")) : name_;
    return n.isEmpty() ? QStringLiteral("no display (DISPLAY is not set)")
                       : QStringLiteral("cannot open display %1").arg(n);
}

QString Connection::sync_error() {
    if (!display_) return open_error();
    if (!broken()) XSync(display_, False);
    std::lock_guard<std::mutex> lock(registry_mutex());
    State& s = registry()[display_];
    if (s.broken) return QStringLiteral("the X connection broke");
    const QString e = QString::fromStdString(s.first_error);
    s.first_error.clear();
    return e.isEmpty() ? QString() : QStringLiteral("X error: ") + e;
}

void Connection::clear_errors() {
    if (!display_) return;
    if (!broken()) XSync(display_, False);
    std::lock_guard<std::mutex> lock(registry_mutex());
    registry()[display_].first_error.clear();
}

bool Connection::broken() const {
    std::lock_guard<std::mutex> lock(registry_mutex());
    const auto it = registry().find(display_);
    return it != registry().end() && it->second.broken;
}

Atom Connection::atom(const char* name) const { return XInternAtom(display_, name, False); }

}  // namespace zuvo::platform::x11
