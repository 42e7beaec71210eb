#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "zuvo/async.h"
#include "zuvo/later_answer.h"
#include "zuvo/next_turn.h"
#include "zuvo_test/wait.h"

using namespace zuvo;

TEST(RunAsync, DeliversValueOnContextThreadOnce) {
    QObject ctx;
    int calls = 0;
    QThread* worker_thread = nullptr;
    QThread* done_thread = nullptr;
    run_async<int>(&ctx, [&] { worker_thread = QThread::currentThread(); return 42; },
                   [&](int v) { ++calls; done_thread = QThread::currentThread(); EXPECT_EQ(v, 42); });
    ASSERT_TRUE(test::wait_until([&] { return calls == 1; }));
    EXPECT_EQ(done_thread, QThread::currentThread());
    EXPECT_NE(worker_thread, QThread::currentThread());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(RunAsync, DeliversErrorsAndNothingEscapes) {
    QObject ctx;
    QString error;
    bool done = false;
    run_async<int>(&ctx, []() -> int { throw std::runtime_error("boom key=SECRET123"); },
                   [&](int) { done = true; }, [&](QString e) { error = e; });
    ASSERT_TRUE(test::wait_until([&] { return !error.isEmpty(); }));
    EXPECT_FALSE(done);
    EXPECT_EQ(error, "boom key=***");

    QString e2;
    run_async<int>(&ctx, []() -> int { throw 7; }, [](int) {}, [&](QString e) { e2 = e; });
    ASSERT_TRUE(test::wait_until([&] { return !e2.isEmpty(); }));
    EXPECT_EQ(e2, "unknown error");
}

TEST(RunAsync, ContextGoneBeforeJobEndsDropsResult) {
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    bool called = false;
    QThreadPool pool;
    {
        auto* ctx = new QObject;
        run_async<int>(ctx, [&] { while (!release) QThread::msleep(1); finished = true; return 1; },
                       [&](int) { called = true; }, {}, &pool);
        delete ctx;
    }
    release = true;
    pool.waitForDone();
    ASSERT_TRUE(finished);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// Work for the next turn: after the code in hand, in order, and without anything else waking the
// thread, whether it was queued from a timer (handled after the wait) or a posted event (before it).
TEST(LaterAnswer, ReadersWaitForTheWorkWhichNeitherWaitsForItselfNorOverlapsTheNext) {
    LaterAnswer later;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    later.set_hook([&] { released.wait(); });
    int found = 0;
    std::thread::id worker;
    later.start([&] {
        later.wait();  // a reader inside the work itself
        worker = std::this_thread::get_id();
        found = 1;
    });
    later.set_hook({});
    // The next work starts once the held one has ended: it sees its answer.
    std::promise<int> second_saw;
    std::thread next([&] {
        later.start([&] {
            second_saw.set_value(found);
            found = 2;
        });
    });
    release.set_value();
    next.join();
    later.wait();
    EXPECT_EQ(second_saw.get_future().get(), 1);
    EXPECT_EQ(found, 2);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_NE(worker, std::thread::id());
}

TEST(NextTurn, RunsWhenTheLoopHasControlAgainWithoutAWakeUp) {
    QThread thread;
    thread.start();
    QObject ctx;
    ctx.moveToThread(&thread);
    std::mutex m;
    QStringList seen;
    auto note = [&](const QString& s) {
        std::lock_guard<std::mutex> l(m);
        seen << s;
    };
    auto got = [&] {
        std::lock_guard<std::mutex> l(m);
        return seen;
    };
    QMetaObject::invokeMethod(&ctx, [&] {
        QTimer::singleShot(20, Qt::PreciseTimer, &ctx, [&] {
            EXPECT_TRUE(at_next_turn([&] {
                note("timer 1");
                at_next_turn([&] { note("timer 3"); });  // queued while due work runs: a later turn
            }));
            at_next_turn([&] { note("timer 2"); });
            note("timer handler");
        });
    });
    ASSERT_TRUE(test::wait_until([&] { return got().size() == 4; }, 3000));
    EXPECT_EQ(got(), (QStringList{"timer handler", "timer 1", "timer 2", "timer 3"}));

    QMetaObject::invokeMethod(&ctx, [&] {
        at_next_turn([&] { note("posted 1"); });
        note("posted handler");
    });
    ASSERT_TRUE(test::wait_until([&] { return got().size() == 6; }, 3000));
    EXPECT_EQ(got().mid(4), (QStringList{"posted handler", "posted 1"}));
    thread.quit();
    thread.wait();

    // A thread without an event loop queues nothing.
    bool ran = false, queued = true;
    std::thread([&] { queued = at_next_turn([&] { ran = true; }); }).join();
    EXPECT_FALSE(queued);
    EXPECT_FALSE(ran);
}
