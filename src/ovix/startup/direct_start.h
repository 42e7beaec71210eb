#pragma once
// Running the main module directly: device listing, the application with its style and
// palette, start-at-login flags, single instance, background launch, splash, main window.
#include <QWidget>
#include <functional>
#include <memory>

#include "dawnsheet_api.h"
#include "wakerun_api.h"

class QApplication;

namespace ovix {

class Modules;

// Makes the main window. The window is a QWidget with the slots _show_main(),
// start_in_background() and first_run_setup(). Until one is set, the main window OVIXWindow.
using WindowFactory = std::function<QWidget*()>;
void set_window_factory(WindowFactory factory);
WindowFactory window_factory();

// Prints the audio devices for "--list-devices": list_audio_devices() unless a test sets
// another.
using DeviceLister = std::function<void()>;
void set_device_lister(DeviceLister lister);

// Registers the program's fonts before the splash; the widget kit's load_fonts() unless set.
void set_font_loader(std::function<void()> loader);

struct Started {
    int exit_code = -1;  // >= 0: the process ends now with this status
    QWidget* window = nullptr;
    std::unique_ptr<wakerun::SingleInstance> guard;
    std::unique_ptr<dawnsheet::Dawnsheet> splash;
};

struct StartTiming {
    int first_run_setup_ms = 3500;  // after the window is shown
};

// Everything after the application object exists, up to the event loop.
Started start_application(QApplication& app, Modules& m, const WindowFactory& factory,
                          const StartTiming& timing = {});

// The whole direct start; returns the process's exit status.
int direct_start(int argc, char** argv);

}  // namespace ovix
