// The web engine side of the studio's preview and of the runtime check.
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "calvast/web_view.h"

namespace calvast {

namespace {

// Model-written pages must not read the user's files.
void lock_down(QWebEngineSettings* s) {
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

QWebEngineView* view_of(QWidget* w) { return qobject_cast<QWebEngineView*>(w); }

class ConsolePage : public QWebEnginePage {
public:
    explicit ConsolePage(QObject* parent) : QWebEnginePage(parent) { lock_down(settings()); }
    std::vector<ConsoleMessage> messages;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        messages.push_back({int(level), message, line, source});
    }
};

QWidget* new_view(QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    lock_down(view->settings());
    return view;
}

void load(QWidget* w, const QUrl& url) {
    if (QWebEngineView* v = view_of(w)) v->load(url);
}

void set_html(QWidget* w, const QString& html, const QUrl& base) {
    if (QWebEngineView* v = view_of(w)) v->setHtml(html, base);
}

void run_js(QWidget* w, const QString& js) {
    if (QWebEngineView* v = view_of(w)) v->page()->runJavaScript(js);
}

void smooth_scrolling(QWidget* w) {
    if (QWebEngineView* v = view_of(w)) v->settings()->setAttribute(QWebEngineSettings::ScrollAnimatorEnabled, true);
}

void on_load_finished(QWidget* w, QObject* context, std::function<void(bool)> done) {
    if (QWebEngineView* v = view_of(w)) QObject::connect(v, &QWebEngineView::loadFinished, context, std::move(done));
}

void console_check(QObject* parent, const QUrl& url, int settle_ms, int limit_ms,
                   std::function<void(const std::vector<ConsoleMessage>&)> cb) {
    auto* page = new ConsolePage(parent);
    auto done = std::make_shared<bool>(false);
    QPointer<ConsolePage> guard(page);
    auto finish = [guard, done, cb]() {
        if (*done) return;
        *done = true;
        std::vector<ConsoleMessage> messages;
        if (guard) {
            messages = guard->messages;
            guard->deleteLater();
        }
        cb(messages);
    };
    QObject::connect(page, &QWebEnginePage::loadFinished, page,
                     [finish, settle_ms](bool) { QTimer::singleShot(settle_ms, finish); });
    QTimer::singleShot(limit_ms, finish);
    page->load(url);
}

const WebViewOps OPS = {new_view, load, set_html, run_js, smooth_scrolling, on_load_finished, console_check};

}  // namespace

}  // namespace calvast

extern "C" Q_DECL_EXPORT const calvast::WebViewOps* calvast_web_view_ops() { return &calvast::OPS; }

// Before the first view: the engine then draws with Chromium's software compositor, no GL.
extern "C" Q_DECL_EXPORT void calvast_web_view_software_scene() {
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}
