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

// Runs before the application object, in place of defer_gl_share_context(): where the machine's
// OpenGL would be a software rasterizer (zuvo/gl_rendering.h), the windows are raster windows
// and the web views draw with Qt Quick's software backend, so no GL context is ever made;
// elsewhere the shared context is deferred as above. Says whether the windows are raster ones.
bool prepare_web_rendering();
// The same with the choice given.
bool prepare_web_rendering(bool raster_widgets, bool software_scene);

}  // namespace calvast

// The library's entry point, and the call that gives its views Qt Quick's software backend
// (before the first view).
#define CALVAST_WEB_VIEW_ENTRY "calvast_web_view_ops"
#define CALVAST_WEB_VIEW_SOFTWARE "calvast_web_view_software_scene"
