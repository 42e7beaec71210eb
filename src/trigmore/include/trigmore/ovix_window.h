#pragma once
// The main module's window behind the controller's MainWindow.
#include <QObject>
#include <functional>
#include <memory>

#include "trigmore/controller.h"

namespace ovix {
class GeminiWorker;
class OVIXWindow;
}  // namespace ovix

namespace trigmore {

// The window's worker-prepare hook: each worker's final texts reach `hooks`, queued to the
// thread of `receiver` (while it lives).
std::function<void(ovix::GeminiWorker&)> hook_workers(WorkerHooks hooks, QObject* receiver);
// `w` as the controller sees it; `receiver` (the hooks' receiver) lives as long as the result.
std::unique_ptr<MainWindow> wrap_window(ovix::OVIXWindow* w, std::unique_ptr<QObject> receiver);

}  // namespace trigmore
