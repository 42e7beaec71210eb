#pragma once
// Work for the calling thread's next turn of its event loop.
#include <functional>

namespace zuvo {

// Runs `fn` on the calling thread when its event loop next gets control back, before it would
// wait again: the code running now returns first, and no wake-up of the thread is needed (a
// posted event costs one). In the order given. False, and nothing queued, when the thread runs
// no event loop.
bool at_next_turn(std::function<void()> fn);

}  // namespace zuvo
