#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "zuvo/thread_timing.h"
#include "zuvo_test/thread_wakes.h"

using namespace zuvo::platform;

namespace {

struct Seen {
    bool asked = false;
    unsigned long long slice = 0, child_slice = 0;
    int nice = 0, policy = -1;
};

// Runs `prepare` then the request on a thread of its own and reports what the thread ended with.
Seen on_a_thread(const std::function<void()>& prepare) {
    Seen s;
    std::thread([&] {
        prepare();
        s.asked = prefer_prompt_wakeups();
        s.slice = own_time_slice_ns();
        std::thread([&] { s.child_slice = own_time_slice_ns(); }).join();
        s.nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
        s.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    }).join();
    return s;
}

}  // namespace

TEST(ThreadTiming, AWokenThreadAsksForAShortSliceAndKeepsItsNicenessAndPolicy) {
    if (!zuvo::test::system_keeps_thread_slices()) GTEST_SKIP() << "this system keeps no time slice per thread";
    const unsigned long long mine = own_time_slice_ns();

    const Seen plain = on_a_thread([] {});
    EXPECT_TRUE(plain.asked);
    EXPECT_EQ(plain.slice, 500000u);
    EXPECT_EQ(plain.nice, 0);
    EXPECT_EQ(plain.policy, SCHED_OTHER);
    EXPECT_EQ(plain.child_slice, mine) << "a thread it starts gets the default slice";

    const Seen nicer = on_a_thread([] { setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5); });
    EXPECT_TRUE(nicer.asked);
    EXPECT_EQ(nicer.slice, 500000u);
    EXPECT_EQ(nicer.nice, 5) << "the niceness the thread had stays";

    // Background threads (the memory writer) are left as they are.
    const Seen batch = on_a_thread([] {
        sched_param p{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &p);
    });
    EXPECT_FALSE(batch.asked);
    EXPECT_EQ(batch.policy, SCHED_BATCH);
    EXPECT_NE(batch.slice, 500000u);

    EXPECT_EQ(own_time_slice_ns(), mine) << "only the asking thread changes";
    EXPECT_EQ(time_slice_ns_of(long(syscall(SYS_gettid))), mine);
}
