#include "zuvo/async.h"

#include <QRunnable>
#include <stdexcept>

#include "zuvo/log.h"

namespace zuvo {
namespace detail {

QString describe_exception(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return scrub_secrets(QString::fromUtf8(ex.what()));
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

void start_job(QObject* context, QThreadPool* pool, std::function<void()> work,
               std::function<void()> deliver) {
    // The relay is made here, on the caller's thread, while `context` is surely alive; the
    // queued connection drops the call by itself if `context` is destroyed first.
    auto* relay = new AsyncRelay;
    QObject::connect(relay, &AsyncRelay::ready, context, std::move(deliver), Qt::QueuedConnection);
    QRunnable* job = QRunnable::create([relay, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // work() already catches; this only guards the pool thread.
        }
        emit relay->ready();
        delete relay;
    });
    (pool ? pool : QThreadPool::globalInstance())->start(job);
}

}  // namespace detail

void run_async_void(QObject* context, std::function<void()> fn, std::function<void()> done,
                    std::function<void(QString)> failed, QThreadPool* pool) {
    run_async<bool>(
        context, [fn = std::move(fn)] { fn(); return true; },
        [done = std::move(done)](bool) { if (done) done(); },
        failed ? std::move(failed) : std::function<void(QString)>([](QString e) { log_line("[ZUVO]", "background job failed: " + e); }),
        pool);
}

}  // namespace zuvo
#include "zuvo/moc_async.cpp"
