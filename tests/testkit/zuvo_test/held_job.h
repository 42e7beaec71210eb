#pragma once
// A background job held at its start until the test lets it go on: the hook the job runs first
// says which thread it runs on and waits. One job per object.
#include <functional>
#include <future>
#include <thread>

namespace zuvo::test {

class HeldJob {
public:
    // The hook to install. A job that runs on `free_thread` is not held (nobody would let it go).
    std::function<void()> hook(std::thread::id free_thread = {}) {
        return [this, free_thread] {
            started_.set_value(std::this_thread::get_id());
            if (std::this_thread::get_id() != free_thread) released_.wait();
        };
    }
    // The thread the job runs on, once it has started.
    std::thread::id started_on() { return started_on_.get(); }
    void release() { release_.set_value(); }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::promise<std::thread::id> started_;
    std::future<std::thread::id> started_on_ = started_.get_future();
};

}  // namespace zuvo::test
