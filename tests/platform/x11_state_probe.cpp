#include "x11_state_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zuvo::test {
namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace

StateProbe::StateProbe(const QString& display) : display_(XOpenDisplay(display.toLatin1().constData())) {}

StateProbe::~StateProbe() {
    if (display_) XCloseDisplay(dpy(display_));
}

void StateProbe::add(quint64 window, const char* state) {
    Display* d = dpy(display_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(window);
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = long(XInternAtom(d, state, False));
    e.xclient.data.l[3] = 2;  // from a pager
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
}

bool StateProbe::has(quint64 window, const char* state) {
    Display* d = dpy(display_);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, Window(window), XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &n, &left, &data) == Success && data) {
        const Atom want = XInternAtom(d, state, False);
        for (unsigned long i = 0; i < n; ++i) found = found || reinterpret_cast<Atom*>(data)[i] == want;
        XFree(data);
    }
    return found;
}

}  // namespace zuvo::test
