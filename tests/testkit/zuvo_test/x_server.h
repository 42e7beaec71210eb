#pragma once
#include "zuvo_test/print.h"
// A private X server for one test (Xvfb on a free display number, optionally with openbox as
// its window manager), and plain X windows that record what reaches them.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

class QProcess;

namespace zuvo::test {

class PrivateX {
public:
    struct Options {
        bool window_manager = false;  // start openbox and wait until it manages the screen
        int width = 1280;
        int height = 800;
    };
    PrivateX();
    explicit PrivateX(Options options);
    ~PrivateX();
    PrivateX(const PrivateX&) = delete;
    PrivateX& operator=(const PrivateX&) = delete;

    // True when Xvfb runs (and the window manager, when asked for).
    bool ok() const { return error_.isEmpty(); }
    // True when Xvfb itself could not start: the one reason a test may skip.
    bool no_server() const { return no_server_; }
    QString error() const { return error_; }
    QString display() const { return display_; }  // ":N"

private:
    std::unique_ptr<QProcess> xvfb_;
    std::unique_ptr<QProcess> wm_;
    QString display_;
    QString error_;
    bool no_server_ = false;
};

// Starts a PrivateX in a test: skips only when Xvfb cannot start, fails for anything else.
#define ZUVO_PRIVATE_X(var, ...)                                                         \
    ::zuvo::test::PrivateX var{__VA_ARGS__};                                             \
    if (var.no_server()) GTEST_SKIP() << "Xvfb cannot start: " << var.error().toStdString(); \
    ASSERT_TRUE(var.ok()) << var.error().toStdString()

// A top-level window of its own connection, served by a thread of its own: records the key
// presses, clicks, pastes and close requests it gets.
class TestXWindow {
public:
    struct Options {
        QString title = QStringLiteral("Zuvo test window");
        QString class_name = QStringLiteral("ZuvoTest");
        QRect rect{100, 100, 400, 300};
        bool accept_close = true;  // a close request destroys the window
        qint64 pid = 0;            // _NET_WM_PID; 0: this process
        bool read_pastes = false;  // ctrl+v reads the clipboard, as an application pastes
        // A busy application: it reads its events this many ms late and takes as long over
        // each key press, so what comes meanwhile waits in its queue.
        int lag_ms = 0;
    };
    TestXWindow(const QString& display, Options options);
    ~TestXWindow();
    TestXWindow(const TestXWindow&) = delete;
    TestXWindow& operator=(const TestXWindow&) = delete;

    quint64 id() const;
    bool ok() const { return id() != 0; }
    // Waits until the window is mapped (shown); false after `ms`.
    bool wait_mapped(int ms = 10000) const;
    // Text typed into it (key presses read through the keyboard map, "\n" for Return).
    QString typed() const;
    // Key presses as "ctrl+c", "shift+Tab", "Return", "a".
    QStringList keys() const;
    int close_requests() const;
    bool destroyed() const;
    // Mouse button presses as "1@x,y" (window coordinates) and wheel steps as "4", "5".
    QStringList buttons() const;
    // With read_pastes: what each ctrl+v found on the clipboard, "uri-list:<list>" when it
    // offered text/uri-list, else "text:<UTF-8 text>", "none" when it held nothing.
    QStringList pastes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zuvo::test
