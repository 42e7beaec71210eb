#include "zuvo_test/x_server.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zuvo::test {
namespace {

bool wm_running(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool ok = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
            Success &&
        data && n == 1)
        ok = *reinterpret_cast<unsigned long*>(data) != 0;
    if (data) XFree(data);
    return ok;
}

// Unicode of a keysym: Latin-1 and the 0x01000000 range directly, Return and Tab as controls.
uint keysym_unicode(KeySym ks) {
    if (ks == XK_Return || ks == XK_KP_Enter) return '\n';
    if (ks == XK_Tab) return '\t';
    if ((ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff)) return uint(ks);
    if ((ks & 0xff000000UL) == 0x01000000UL) return uint(ks & 0x00ffffffUL);
    return 0;
}

// True once a window manager manages a freshly mapped window: the manager announces itself
// before it has finished starting and may drop what was mapped in between.
bool wm_manages(Display* d) {
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, probe);
    XSync(d, False);
    const Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
    bool managed = false;
    for (int i = 0; i < 50 && !managed; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), list, 0, 4096, False, XA_WINDOW, &type, &format, &n, &after,
                               &data) == Success &&
            data) {
            const auto* ids = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long k = 0; k < n; ++k) managed = managed || ids[k] == probe;
        }
        if (data) XFree(data);
        if (!managed) QThread::msleep(20);
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    return managed;
}

}  // namespace

PrivateX::PrivateX() : PrivateX(Options()) {}

PrivateX::PrivateX(Options options) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        no_server_ = true;
        error_ = QStringLiteral("Xvfb is not installed");
        return;
    }
    xvfb_ = std::make_unique<QProcess>();
    xvfb_->setProgram(xvfb);
    // -displayfd: the server takes the first free display number and writes it to stdout.
    xvfb_->setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(options.width).arg(options.height),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    xvfb_->setStandardInputFile(QProcess::nullDevice());
    xvfb_->setStandardErrorFile(QProcess::nullDevice());
    xvfb_->start();
    if (!xvfb_->waitForStarted(15000)) {
        no_server_ = true;
        error_ = QStringLiteral("Xvfb did not start");
        return;
    }
    QByteArray out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!out.contains('\n') && std::chrono::steady_clock::now() < deadline &&
           xvfb_->state() == QProcess::Running) {
        xvfb_->waitForReadyRead(200);
        out += xvfb_->readAllStandardOutput();
    }
    bool number = false;
    const int n = out.trimmed().toInt(&number);
    if (!number) {
        no_server_ = true;
        error_ = QStringLiteral("Xvfb gave no display number");
        return;
    }
    display_ = QStringLiteral(":%1").arg(n);
    if (!options.window_manager) return;

    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        error_ = QStringLiteral("openbox is not installed (deps/platform.txt)");
        return;
    }
    wm_ = std::make_unique<QProcess>();
    wm_->setProgram(openbox);
    wm_->setArguments({QStringLiteral("--sm-disable")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    wm_->setProcessEnvironment(env);
    wm_->setStandardInputFile(QProcess::nullDevice());
    wm_->setStandardOutputFile(QProcess::nullDevice());
    wm_->setStandardErrorFile(QProcess::nullDevice());
    wm_->start();
    if (!wm_->waitForStarted(15000)) {
        error_ = QStringLiteral("openbox did not start");
        return;
    }
    Display* d = XOpenDisplay(display_.toLocal8Bit().constData());
    if (!d) {
        error_ = QStringLiteral("cannot connect to the private display");
        return;
    }
    bool managed = false;
    while (std::chrono::steady_clock::now() < deadline && wm_->state() == QProcess::Running) {
        if ((managed = wm_running(d) && wm_manages(d))) break;
        QThread::msleep(20);
    }
    XCloseDisplay(d);
    if (!managed) error_ = QStringLiteral("openbox did not take the screen");
}

PrivateX::~PrivateX() {
    for (auto* p : {wm_.get(), xvfb_.get()}) {
        if (!p || p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

// ---- test window ----

struct TestXWindow::Impl {
    QString display;
    Options options;
    std::thread thread;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool ready = false;
    Window id = 0;
    bool mapped = false;
    bool destroyed = false;
    int close_requests = 0;
    QString typed;
    QStringList keys;
    QStringList buttons;
    QStringList pastes;
    Atom clipboard = None, targets = None, uri_list = None, utf8 = None, paste_prop = None;

    // Clipboard transfer, as an application pastes: first the targets, then the best one.
    void request_paste(Display* d, Window w, Time t) {
        XConvertSelection(d, clipboard, targets, paste_prop, w, t);
    }
    void selection_arrived(Display* d, Window w, const XSelectionEvent& e) {
        if (e.property == None) {
            pastes << QStringLiteral("none");
            return;
        }
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, w, paste_prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after, &data);
        if (e.target == targets) {
            bool has_uris = false;
            if (data && format == 32)
                for (unsigned long i = 0; i < n; ++i) has_uris = has_uris || reinterpret_cast<Atom*>(data)[i] == uri_list;
            if (data) XFree(data);
            XConvertSelection(d, clipboard, has_uris ? uri_list : utf8, paste_prop, w, e.time);
            return;
        }
        const QString text = data ? QString::fromUtf8(reinterpret_cast<const char*>(data), int(n)) : QString();
        if (data) XFree(data);
        pastes << (e.target == uri_list ? QStringLiteral("uri-list:") : QStringLiteral("text:")) + text;
    }

    void run() {
        Display* d = XOpenDisplay(display.toLocal8Bit().constData());
        if (!d) {
            std::lock_guard<std::mutex> lock(mutex);
            ready = true;
            changed.notify_all();
            return;
        }
        const QRect r = options.rect;
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), r.x(), r.y(), unsigned(r.width()),
                                             unsigned(r.height()), 0, BlackPixel(d, 0), WhitePixel(d, 0));
        const QByteArray title = options.title.toUtf8();
        XStoreName(d, w, title.constData());
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title.constData()), title.size());
        const QByteArray cls = options.class_name.toUtf8();
        const QByteArray inst = options.class_name.toLower().toUtf8();
        XClassHint hint{const_cast<char*>(inst.constData()), const_cast<char*>(cls.constData())};
        XSetClassHint(d, w, &hint);
        const unsigned long pid = options.pid ? (unsigned long)options.pid : (unsigned long)getpid();
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(d, w, &del, 1);
        XSizeHints size{};
        size.flags = USPosition | USSize;
        size.x = r.x();
        size.y = r.y();
        size.width = r.width();
        size.height = r.height();
        XSetWMNormalHints(d, w, &size);
        XWMHints wm{};
        wm.flags = InputHint;
        wm.input = True;
        XSetWMHints(d, w, &wm);
        XSelectInput(d, w, KeyPressMask | ButtonPressMask | StructureNotifyMask | FocusChangeMask);
        clipboard = XInternAtom(d, "CLIPBOARD", False);
        targets = XInternAtom(d, "TARGETS", False);
        uri_list = XInternAtom(d, "text/uri-list", False);
        utf8 = XInternAtom(d, "UTF8_STRING", False);
        paste_prop = XInternAtom(d, "ZUVO_TEST_PASTE", False);
        // Xlib reads the keyboard map at the first key lookup and only then asks for its changes;
        // that request waits in the output buffer while events are queued, so a change made
        // meanwhile would go unseen. Look a key up now: the sync below sends the request.
        XKeysymToKeycode(d, XK_a);
        XMapWindow(d, w);
        XSync(d, False);
        {
            std::lock_guard<std::mutex> lock(mutex);
            id = w;
            ready = true;
            changed.notify_all();
        }
        bool alive = true;
        const auto lag = std::chrono::milliseconds(options.lag_ms);
        while (!stop) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            if (!XPending(d)) poll(&p, 1, 20);
            if (lag.count()) std::this_thread::sleep_for(lag);
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                handle(d, w, e, del, alive);
                if (lag.count() && e.type == KeyPress) std::this_thread::sleep_for(lag);
            }
        }
        if (alive) XDestroyWindow(d, w);
        XCloseDisplay(d);
    }

    void handle(Display* d, Window w, XEvent& e, Atom del, bool& alive) {
        std::lock_guard<std::mutex> lock(mutex);
        switch (e.type) {
            case MappingNotify:
                XRefreshKeyboardMapping(&e.xmapping);
                break;
            case MapNotify:
                mapped = true;
                break;
            case UnmapNotify:
                mapped = false;
                break;
            case DestroyNotify:
                if (e.xdestroywindow.window == w) destroyed = true;
                break;
            case KeyPress: {
                char buf[32];
                KeySym ks = NoSymbol;
                XLookupString(&e.xkey, buf, sizeof buf, &ks, nullptr);
                if (const uint cp = keysym_unicode(ks); cp && !(e.xkey.state & (ControlMask | Mod1Mask | Mod4Mask))) {
                    const char32_t c = cp;
                    typed += QString::fromUcs4(&c, 1);
                }
                const KeySym base = XLookupKeysym(&e.xkey, 0);
                QString name;
                if (e.xkey.state & ControlMask) name += QStringLiteral("ctrl+");
                if (e.xkey.state & Mod1Mask) name += QStringLiteral("alt+");
                if (e.xkey.state & Mod4Mask) name += QStringLiteral("win+");
                if (e.xkey.state & ShiftMask) name += QStringLiteral("shift+");
                const char* s = XKeysymToString(base != NoSymbol ? base : ks);
                keys << name + QString::fromLatin1(s ? s : "?");
                if (options.read_pastes && (e.xkey.state & ControlMask) && (base == XK_v || base == XK_V))
                    request_paste(d, w, e.xkey.time);
                break;
            }
            case ButtonPress:
                buttons << (e.xbutton.button >= 4 ? QString::number(e.xbutton.button)
                                                  : QStringLiteral("%1@%2,%3")
                                                        .arg(e.xbutton.button)
                                                        .arg(e.xbutton.x)
                                                        .arg(e.xbutton.y));
                break;
            case SelectionNotify:
                selection_arrived(d, w, e.xselection);
                break;
            case ClientMessage:
                if (Atom(e.xclient.data.l[0]) == del) {
                    ++close_requests;
                    if (options.accept_close && alive) {
                        XDestroyWindow(d, w);
                        alive = false;
                    }
                }
                break;
            default:
                break;
        }
        changed.notify_all();
    }
};

TestXWindow::TestXWindow(const QString& display, Options options) : impl_(std::make_unique<Impl>()) {
    impl_->display = display;
    impl_->options = std::move(options);
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->changed.wait_for(lock, std::chrono::seconds(30), [this] { return impl_->ready; });
}

TestXWindow::~TestXWindow() {
    impl_->stop = true;
    if (impl_->thread.joinable()) impl_->thread.join();
}

quint64 TestXWindow::id() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->id;
}

bool TestXWindow::wait_mapped(int ms) const {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return impl_->mapped; });
}

QString TestXWindow::typed() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->typed;
}

QStringList TestXWindow::keys() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->keys;
}

QStringList TestXWindow::buttons() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->buttons;
}

QStringList TestXWindow::pastes() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->pastes;
}

int TestXWindow::close_requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->close_requests;
}

bool TestXWindow::destroyed() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->destroyed;
}

}  // namespace zuvo::test
