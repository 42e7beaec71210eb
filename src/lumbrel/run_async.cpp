#include "lumbrel/run_async.h"

#include <QThread>
#include <atomic>
#include <mutex>
#include <pthread.h>

#include "pellhand/pellhand.h"
#include "zuvo/log.h"

namespace lumbrel {

QThreadPool& FAST_EXEC() {
    static QThreadPool pool;
    static std::once_flag once;
    std::call_once(once, [] {
        pool.setObjectName(QStringLiteral("zuvo-fast"));
        pool.setMaxThreadCount(2);
        pool.setExpiryTimeout(-1);  // the two threads stay once made
    });
    return pool;
}

namespace detail {

QThreadPool& pool_for(bool fast) { return fast ? FAST_EXEC() : pellhand::EXEC(); }

void name_fast_thread() {
    static std::atomic<int> counter{0};
    QThread* t = QThread::currentThread();
    if (t->objectName().startsWith(QLatin1String("zuvo-fast"))) return;
    const QString name = QStringLiteral("zuvo-fast-%1").arg(++counter);
    t->setObjectName(name);
    pthread_setname_np(pthread_self(), name.toLatin1().left(15).constData());
}

void report_callback_error(std::exception_ptr e) {
    zuvo::log_line(QStringLiteral("[LUMBREL]"),
                   QStringLiteral("result handler failed: ") + zuvo::describe_exception(e));
}

}  // namespace detail
}  // namespace lumbrel
