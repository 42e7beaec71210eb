#include "zuvo/async.h"

#include <QAbstractEventDispatcher>
#include <QRunnable>
#include <QThread>
#include <stdexcept>
#include <vector>

#include "zuvo/log.h"
#include "zuvo/next_turn.h"

namespace zuvo {
namespace detail {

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
namespace zuvo {

namespace {

// The work due at a thread's next turn; lives as a child of the thread's event dispatcher, which
// says when the loop has control: `awake` at the start of each pass, `aboutToBlock` after the
// posted events, before the wait.
class NextTurn : public QObject {
public:
    explicit NextTurn(QAbstractEventDispatcher* d) : QObject(d) {
        connect(d, &QAbstractEventDispatcher::awake, this, &NextTurn::run, Qt::DirectConnection);
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &NextTurn::run, Qt::DirectConnection);
    }
    std::vector<std::function<void()>> due;

private:
    void run() {
        if (due.empty()) return;
        std::vector<std::function<void()>> now;
        now.swap(due);  // what these add waits for the turn after
        for (auto& fn : now) {
            try {
                fn();
            } catch (...) {
                log_line(QStringLiteral("[ZUVO]"), QStringLiteral("next-turn work failed: ") +
                                                       describe_exception(std::current_exception()));
            }
        }
    }
};

thread_local QPointer<NextTurn> next_turn;

}  // namespace

bool at_next_turn(std::function<void()> fn) {
    if (QThread::currentThread()->loopLevel() == 0) return false;
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    if (!d) return false;
    if (!next_turn || next_turn->parent() != d) next_turn = new NextTurn(d);
    next_turn->due.push_back(std::move(fn));
    return true;
}

}  // namespace zuvo

#include "zuvo/moc_async.cpp"
