#pragma once
// run_async: runs work on a thread pool and hands its outcome to `context`'s thread,
// exactly once, or never when `context` is gone. No exception ever leaves the pool job.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "zuvo/error.h"
#include "zuvo/log.h"

namespace zuvo {

namespace detail {
class AsyncRelay : public QObject {
    Q_OBJECT
signals:
    void ready();
};
// Queues `deliver` on `context`'s thread; dropped if `context` is destroyed first.
void start_job(QObject* context, QThreadPool* pool, std::function<void()> work,
               std::function<void()> deliver);
}  // namespace detail

// `fn` runs on `pool` (the global pool when null). `done` receives its value; `failed` receives
// the text of whatever it threw (logged under [ZUVO] when `failed` is empty).
template <typename T>
void run_async(QObject* context, std::function<T()> fn, std::function<void(T)> done,
               std::function<void(QString)> failed = {}, QThreadPool* pool = nullptr) {
    struct Outcome { std::optional<T> value; QString error; };
    auto out = std::make_shared<Outcome>();
    detail::start_job(
        context, pool,
        [fn = std::move(fn), out] {
            try {
                out->value.emplace(fn());
            } catch (...) {
                out->error = describe_exception(std::current_exception());
            }
        },
        [out, done = std::move(done), failed = std::move(failed)] {
            if (out->value) {
                if (done) done(std::move(*out->value));
            } else if (failed) {
                failed(out->error);
            } else {
                log_line(QStringLiteral("[ZUVO]"), QStringLiteral("background job failed: ") + out->error);
            }
        });
}

// Work without a value.
void run_async_void(QObject* context, std::function<void()> fn, std::function<void()> done,
                    std::function<void(QString)> failed = {}, QThreadPool* pool = nullptr);

}  // namespace zuvo
