#pragma once
// Work of a module's load that waits on something outside the process (a display server, a
// child process, a library on disk) run on a thread of its own: the load goes on at once and
// whoever reads what the work finds calls wait() first.
#include <functional>
#include <memory>

namespace zuvo {

class LaterAnswer {
public:
    LaterAnswer();
    ~LaterAnswer();
    LaterAnswer(const LaterAnswer&) = delete;
    LaterAnswer& operator=(const LaterAnswer&) = delete;

    // Runs `work` on a new thread once the work started before has ended. The process's exit
    // waits for work still running: what it uses must exist before start() is called (a
    // function-local object made later would be gone by then). What it throws is logged.
    void start(std::function<void()> work);
    // Returns once no work started here runs; at once on the work's own thread.
    void wait();
    // Called on the work's thread before each work (tests hold the work there).
    void set_hook(std::function<void()> hook);
    // Readers blocked in wait() now (tests wait for one before they let the work go on).
    int waiting() const;

private:
    struct State;
    std::shared_ptr<State> s_;
};

}  // namespace zuvo
