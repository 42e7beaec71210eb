#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

#include "zuvo/async.h"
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
