#include "zuvo/later_answer.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "zuvo/error.h"
#include "zuvo/log.h"

namespace zuvo {

namespace {

// Work running in the whole process, waited for at its exit. Never destroyed: the exit's own
// handler uses it after the statics.
struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

Running& running() {
    static auto* r = new Running;
    return *r;
}

void await_all() {
    Running& r = running();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.ended.wait(lock, [&] { return r.count == 0; });
}

}  // namespace

struct LaterAnswer::State {
    std::atomic<bool> pending{false};
    std::mutex mutex;
    std::condition_variable ended;
    std::thread::id worker;
    std::function<void()> hook;
    int waiting = 0;
};

LaterAnswer::LaterAnswer() : s_(std::make_shared<State>()) {}

// The thread keeps its own share of the state.
LaterAnswer::~LaterAnswer() = default;

void LaterAnswer::start(std::function<void()> work) {
    wait();  // one at a time
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->pending.store(true, std::memory_order_release);
        hook = s_->hook;
    }
    {
        std::lock_guard<std::mutex> lock(running().mutex);
        ++running().count;
    }
    // Registered at each start: it runs before the destructors of everything made up to now.
    std::atexit(await_all);
    auto run = [s = s_, hook = std::move(hook), work = std::move(work)] {
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->worker = std::this_thread::get_id();
        }
        try {
            if (hook) hook();
            work();
        } catch (...) {
            log_line(QStringLiteral("[ZUVO]"),
                     QStringLiteral("background job failed: ") + describe_exception(std::current_exception()));
        }
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->worker = std::thread::id();
            s->pending.store(false, std::memory_order_release);
        }
        s->ended.notify_all();
        Running& r = running();
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            --r.count;
        }
        r.ended.notify_all();
    };
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        run();  // no thread to be had: the work is done here
    }
}

void LaterAnswer::wait() {
    if (!s_->pending.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (s_->worker == std::this_thread::get_id()) return;
    ++s_->waiting;
    s_->ended.wait(lock, [&] { return !s_->pending.load(std::memory_order_relaxed); });
    --s_->waiting;
}

int LaterAnswer::waiting() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->waiting;
}

void LaterAnswer::set_hook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->hook = std::move(hook);
}

}  // namespace zuvo
