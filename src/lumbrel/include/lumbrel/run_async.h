#pragma once
// How a page runs blocking work off the GUI thread: `fn` runs on pellhand's pool (or on the
// page module's own two-thread pool when `fast`), and `cb` gets its outcome later on the GUI
// thread — the value, or the error `fn` threw. The delivery is dropped when `owner` is
// destroyed first. Nothing `fn` or `cb` throws escapes.
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "zuvo/async.h"
#include "zuvo/error.h"

namespace lumbrel {

// The page module's pool for quick listings: at most two threads named "zuvo-fast…",
// kept for the life of the process.
QThreadPool& FAST_EXEC();

// What a job came to: its value, or the error it threw.
template <typename T>
class Outcome {
public:
    static Outcome success(T value) {
        Outcome o;
        o.value_.emplace(std::move(value));
        return o;
    }
    static Outcome failure(std::exception_ptr error) {
        Outcome o;
        o.error_ = error;
        o.error_text_ = zuvo::describe_exception(error);
        return o;
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Throws std::logic_error on a failed outcome.
    const T& value() const {
        if (!value_) throw std::logic_error("no value: the job failed");
        return *value_;
    }
    // The error itself; null for a success.
    std::exception_ptr error() const { return error_; }
    // The error's text, scrubbed of secrets ("unknown error" for anything not an exception).
    const QString& error_text() const { return error_text_; }
    // Whether the job failed with an error of type E (or one derived from it).
    template <typename E>
    bool failed_with() const {
        if (!error_) return false;
        try {
            std::rethrow_exception(error_);
        } catch (const E&) {
            return true;
        } catch (...) {
            // any other type is not an E
        }
        return false;
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
    QString error_text_;
};

namespace detail {
// The value a job of `Fn` hands over: its return value, or an empty value for void.
template <typename Fn>
using job_value_t = std::conditional_t<std::is_void_v<std::invoke_result_t<Fn&>>, std::monostate,
                                       std::decay_t<std::invoke_result_t<Fn&>>>;

QThreadPool& pool_for(bool fast);
// Names the fast pool's threads the first time each runs a job.
void name_fast_thread();
// Logs what a callback threw on the GUI thread.
void report_callback_error(std::exception_ptr e);
}  // namespace detail

// `fn`: no arguments; `cb`: takes `const Outcome<V>&` where V is fn's return type
// (std::monostate for void). `owner`: the object the delivery depends on, normally the calling
// page; with none the delivery goes to the application. Call on the GUI thread.
template <typename Fn, typename Cb>
void run_async(Fn fn, Cb cb, QObject* owner, bool fast = false) {
    using V = detail::job_value_t<Fn>;
    QObject* context = owner ? owner : static_cast<QObject*>(QCoreApplication::instance());
    if (!context) throw std::logic_error("run_async needs an application object");
    zuvo::run_async<Outcome<V>>(
        context,
        [fn = std::move(fn), fast]() mutable -> Outcome<V> {
            if (fast) detail::name_fast_thread();
            try {
                if constexpr (std::is_void_v<std::invoke_result_t<Fn&>>) {
                    fn();
                    return Outcome<V>::success(V{});
                } else {
                    return Outcome<V>::success(fn());
                }
            } catch (...) {
                return Outcome<V>::failure(std::current_exception());
            }
        },
        [cb = std::move(cb)](Outcome<V> outcome) mutable {
            try {
                cb(outcome);
            } catch (...) {
                detail::report_callback_error(std::current_exception());
            }
        },
        {}, &detail::pool_for(fast));
}

}  // namespace lumbrel
