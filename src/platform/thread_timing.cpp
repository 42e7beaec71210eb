#include "zuvo/thread_timing.h"

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#endif

namespace zuvo::platform {

#if defined(__linux__)
namespace {

// The kernel's struct sched_attr (sched_setattr(2)); glibc 2.36 has no wrapper.
struct SchedAttr {
    uint32_t size;
    uint32_t sched_policy;
    uint64_t sched_flags;
    int32_t sched_nice;
    uint32_t sched_priority;
    uint64_t sched_runtime;  // for the fair classes: the thread's own slice
    uint64_t sched_deadline;
    uint64_t sched_period;
    uint32_t sched_util_min;
    uint32_t sched_util_max;
};

constexpr uint32_t kSchedOther = 0;
constexpr uint64_t kResetOnFork = 0x01;  // SCHED_FLAG_RESET_ON_FORK: threads it starts get the defaults
// Half a millisecond: above one hand-over's work, well below the default slice (0.75 ms times
// 1 + log2 of the processors, 3 ms on eight), which a woken thread may otherwise wait out.
constexpr uint64_t kSliceNs = 500000;

bool read_attr(long tid, SchedAttr& a) {
    std::memset(&a, 0, sizeof a);
    return syscall(SYS_sched_getattr, pid_t(tid), &a, unsigned(sizeof a), 0u) == 0;
}

}  // namespace

bool prefer_prompt_wakeups() {
    SchedAttr a;
    if (!read_attr(0, a) || a.sched_policy != kSchedOther) return false;  // batch, idle, real-time: left alone
    SchedAttr want;
    std::memset(&want, 0, sizeof want);
    want.size = sizeof want;
    want.sched_policy = kSchedOther;
    want.sched_nice = a.sched_nice;  // the same niceness: no privilege needed
    want.sched_flags = kResetOnFork;
    want.sched_runtime = kSliceNs;
    if (syscall(SYS_sched_setattr, 0, &want, 0u) != 0) return false;
    return own_time_slice_ns() == kSliceNs;
}

unsigned long long time_slice_ns_of(long tid) {
    SchedAttr a;
    return read_attr(tid, a) ? a.sched_runtime : 0;
}

unsigned long long own_time_slice_ns() { return time_slice_ns_of(0); }

#else

bool prefer_prompt_wakeups() { return false; }
unsigned long long own_time_slice_ns() { return 0; }
unsigned long long time_slice_ns_of(long) { return 0; }

#endif

}  // namespace zuvo::platform
