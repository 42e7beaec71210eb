#pragma once
// Main-window patch: teaches a main-window class to catch website-builder commands among the
// worker's final user messages, run them on the builder in a background job, tell the model
// the outcome through the live session and show it in the chat, header and orb.
#include <QEvent>
#include <QString>
#include <functional>

#include "sitehall_api.h"
#include "window/window.h"

namespace sitehook {

// The outcome of one command, posted to the window.
class HXEvent : public QEvent {
public:
    HXEvent(QEvent::Type type, QString msg, bool ok) : QEvent(type), msg(std::move(msg)), ok(ok) {}
    const QString msg;  // the chat line
    const bool ok;      // the result's "success"
};

// Finds the website-builder component; null with *error set when it cannot be loaded.
using ComponentLoader = std::function<sitehall::Module*(QString* error)>;
// The sitehall plugin of the program's modules folder.
sitehall::Module* load_component(QString* error);

// Patches the class's two hooks (after its worker start, its custom events) and answers the
// class. When the component cannot be loaded: "[Hexaloom] Not available: <error>" and the
// class unchanged. A failure to build the manager reaches the caller.
ovix::OVIXWindow::ClassHooks& apply_hexaloom_patch_to_window(ovix::OVIXWindow::ClassHooks& window_class,
                                                              const ComponentLoader& load = load_component);

// The same integration done by hand in the main window, as source snippets.
extern const char* const STEP_1_IMPORT;
extern const char* const STEP_2_WORKER;
extern const char* const STEP_3_METHOD;
extern const char* const STEP_4_EVENT;
extern const char* const STEP_5_EVENT_HANDLER;

// The stand-alone printout of steps 1 to 3; print_instructions() writes it to standard output.
QString printout();
void print_instructions();

}  // namespace sitehook
