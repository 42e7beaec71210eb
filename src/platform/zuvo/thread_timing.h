#pragma once
// How soon the scheduler runs a thread once something wakes it.
namespace zuvo::platform {

// Asks that the calling thread be run soon after it is woken, for threads that wake often for
// short pieces of work that someone waits on (the live session, the microphone, the speaker).
// On Linux that is a short time slice (the fair scheduler's custom slice, since 6.12): a woken
// thread with a shorter slice than the running one goes first instead of waiting up to a whole
// slice of the other. The thread's share of the processor is unchanged, and threads it starts
// get the system's defaults (a negative niceness is not passed on either). False where the system
// keeps no such setting for the thread (older kernels, other systems): nothing changes then.
bool prefer_prompt_wakeups();

// The time slice the scheduler gives the calling thread, in nanoseconds; 0 where the system
// does not say (tests, the bench).
unsigned long long own_time_slice_ns();
// The same for thread `tid` of this process (Linux; 0 elsewhere).
unsigned long long time_slice_ns_of(long tid);

}  // namespace zuvo::platform
