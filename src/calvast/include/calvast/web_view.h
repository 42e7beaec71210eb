#pragma once
// The web engine behind a small table of calls, in a library of its own (calvast_webview) that
// is opened the first time a preview or a runtime check needs it: a program that never opens
// the studio never maps the web engine's libraries.
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

#include "calvast/runtime_check.h"

class QObject;
class QWidget;

namespace calvast {

struct WebViewOps {
    // A browser view whose pages cannot read local files beyond what they link.
    QWidget* (*new_view)(QWidget* parent);
    void (*load)(QWidget* view, const QUrl& url);
    void (*set_html)(QWidget* view, const QString& html, const QUrl& base);
    void (*run_js)(QWidget* view, const QString& js);
    void (*smooth_scrolling)(QWidget* view);
    // `done` runs on every finished load of the view, in `context`'s thread, while it lives.
    void (*on_load_finished)(QWidget* view, QObject* context, std::function<void(bool)> done);
    // Loads `url` in a hidden page, a child of `parent`; `done` gets the console messages once,
    // `settle_ms` after the load or at `limit_ms`.
    void (*console_check)(QObject* parent, const QUrl& url, int settle_ms, int limit_ms,
                          std::function<void(const std::vector<ConsoleMessage>&)> done);
};

// The table, the library opened on first use; nullptr when it is not built or cannot be
// opened (the console says why, once).
const WebViewOps* web_view_ops();

// Runs before the application object: sets the shared-GL-context attribute the web engine needs,
// with the shared context itself made when the table is first opened instead of by the
// application at once, so a start that never shows a web view makes no GL context.
void defer_gl_share_context();

}  // namespace calvast

// The library's one entry point.
#define CALVAST_WEB_VIEW_ENTRY "calvast_web_view_ops"
