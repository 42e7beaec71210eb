#include "zuvo/tool.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace zuvo {

void on_context(QObject* context, std::function<void()> fn) {
    if (!fn) return;
    if (!context || context->thread() == QThread::currentThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void tool_reply(QObject* context, const ToolDone& done, const QString& result) {
    if (!done) return;
    on_context(context, [done, result] { done(result); });
}

void tool_fail(QObject* context, const ToolDone& done, const ToolFailed& failed, const QString& error) {
    if (failed) {
        on_context(context, [failed, error] { failed(error); });
        return;
    }
    tool_reply(context, done, QStringLiteral("❌ ") + error);
}

}  // namespace zuvo
