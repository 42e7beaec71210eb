// The hidden browser page of the runtime check (built only with the web engine).
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "calvast/runtime_check.h"

namespace calvast {

namespace {

// Model-written pages must not read the user's files.
void lock_down(QWebEngineSettings* s) {
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

class _ConsolePage : public QWebEnginePage {
public:
    explicit _ConsolePage(QObject* parent = nullptr) : QWebEnginePage(parent) {
        lock_down(settings());
    }
    std::vector<ConsoleMessage> messages;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        messages.push_back({int(level), message, line, source});
    }
};

}  // namespace

QWidget* _new_view(QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    lock_down(view->settings());
    return view;
}

void _start_console_check(QObject* parent, const QString& idx, RuntimeDone cb, const RuntimeTiming& timing) {
    auto* page = new _ConsolePage(parent);
    auto done = std::make_shared<bool>(false);
    QPointer<_ConsolePage> guard(page);
    auto finish = [guard, done, cb]() {
        if (*done) return;
        *done = true;
        QStringList issues;
        if (guard) {
            issues = console_issues(guard->messages);
            guard->deleteLater();
        }
        cb(issues);
    };
    const int settle = timing.settle_ms;
    QObject::connect(page, &QWebEnginePage::loadFinished, page,
                     [finish, settle](bool) { QTimer::singleShot(settle, finish); });
    QTimer::singleShot(timing.limit_ms, finish);
    page->load(QUrl::fromLocalFile(idx));
}

}  // namespace calvast
