#pragma once
#include <condition_variable>
#include <mutex>

namespace zuvo {

// Sleeps another thread can end: on the system clock a sleep returns as soon as wake() has been
// called (and every later one at once); an installed test clock sleeps as it always does.
class Nap {
public:
    void sleep(double seconds);
    void wake();

private:
    std::mutex mutex_;
    std::condition_variable woken_cv_;
    bool woken_ = false;
};

}  // namespace zuvo
