#include <QApplication>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "fixture.h"
#include "lumbrel/run_async.h"
#include "pellhand/pellhand.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

using namespace lumbrel;
using zuvo::test::wait_until;

namespace {

// Releases whatever is still waiting, so that a failed check never leaves a pool thread stuck.
struct Gate {
    QSemaphore sem;
    ~Gate() { sem.release(100); }
    void open(int n = 1) { sem.release(n); }
    void pass() { sem.acquire(); }
};

}  // namespace

class RunAsync : public zuvo::test::HomeTest {};

TEST_F(RunAsync, ValueArrivesLaterOnTheGuiThread) {
    QObject owner;
    QThread* job_thread = nullptr;
    QThread* cb_thread = nullptr;
    std::optional<int> got;
    run_async(
        [&job_thread] {
            job_thread = QThread::currentThread();
            return 42;
        },
        [&](const Outcome<int>& r) {
            cb_thread = QThread::currentThread();
            got = r.ok() ? r.value() : -1;
        },
        &owner);
    // Even a job that is done at once is delivered from the event loop, not from run_async.
    pellhand::EXEC().waitForDone();
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 42);
    EXPECT_EQ(cb_thread, QApplication::instance()->thread());
    EXPECT_NE(job_thread, QApplication::instance()->thread());
}

TEST_F(RunAsync, ErrorArrivesAsTheErrorNotAsAValue) {
    QObject owner;
    std::optional<Outcome<QString>> got;
    run_async([]() -> QString { throw std::runtime_error("disk gayab key=AIzaSyTopSecretValue12345"); },
              [&](const Outcome<QString>& r) { got = r; }, &owner);
    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
    EXPECT_FALSE(got->ok());
    EXPECT_TRUE(got->failed_with<std::runtime_error>());
    EXPECT_FALSE(got->failed_with<std::logic_error>());
    EXPECT_TRUE(got->error_text().contains("disk gayab"));
    EXPECT_FALSE(got->error_text().contains("AIzaSyTopSecretValue12345"));
    EXPECT_THROW(got->value(), std::logic_error);

    // Something that is no exception class still arrives as an error.
    std::optional<Outcome<std::monostate>> odd;
    run_async([] { throw 7; }, [&](const auto& r) { odd = r; }, &owner);
    ASSERT_TRUE(wait_until([&] { return odd.has_value(); }));
    EXPECT_FALSE(odd->ok());
    EXPECT_EQ(odd->error_text(), "unknown error");
}

TEST_F(RunAsync, WorkWithoutAValueAndWithoutAnOwner) {
    bool ran = false, delivered = false;
    run_async([&ran] { ran = true; }, [&](const Outcome<std::monostate>& r) { delivered = r.ok(); }, nullptr);
    ASSERT_TRUE(wait_until([&] { return delivered; }));
    EXPECT_TRUE(ran);
}

TEST_F(RunAsync, OwnerDestroyedBeforeTheJobEndsDropsTheResult) {
    Gate gate;
    std::atomic<bool> finished{false};
    auto owner = std::make_unique<QObject>();
    QObject* raw = owner.get();
    bool called = false;
    run_async(
        [&] {
            gate.pass();
            finished = true;
            return 1;
        },
        [&called, raw](const Outcome<int>&) {
            called = true;
            raw->setObjectName("touched");  // would be a use after free
        },
        owner.get(), true);
    owner.reset();
    gate.open();
    FAST_EXEC().waitForDone();
    EXPECT_TRUE(finished);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
}

TEST_F(RunAsync, FastPoolRunsTwoAtOnceInOrder) {
    Gate gate;
    std::atomic<int> running{0}, started{0};
    std::atomic<int> order[3] = {{-1}, {-1}, {-1}};
    QStringList names;
    QObject owner;
    int delivered = 0;
    for (int i = 0; i < 3; ++i)
        run_async(
            [&, i] {
                order[started++] = i;
                ++running;
                gate.pass();
                --running;
                return QThread::currentThread()->objectName();
            },
            [&](const Outcome<QString>& r) {
                names << r.value();
                ++delivered;
            },
            &owner, true);
    // A job counts itself started before running: wait for what is checked.
    ASSERT_TRUE(wait_until([&] { return running == 2; }));
    // The third waits for a free thread.
    QThread::msleep(20);
    EXPECT_EQ(started, 2);
    gate.open();
    ASSERT_TRUE(wait_until([&] { return order[2] != -1; }));  // set just after `started` moves on
    EXPECT_EQ(order[2], 2);
    gate.open(2);
    ASSERT_TRUE(wait_until([&] { return delivered == 3; }));
    for (const QString& n : names) EXPECT_TRUE(n.startsWith("zuvo-fast")) << n.toStdString();
    EXPECT_EQ(FAST_EXEC().maxThreadCount(), 2);
}

TEST_F(RunAsync, WithoutFastTheJobRunsOnPellhandsPool) {
    Gate gate;
    std::atomic<bool> inside{false};
    QObject owner;
    std::optional<QString> name;
    run_async(
        [&] {
            inside = true;
            gate.pass();
            return QThread::currentThread()->objectName();
        },
        [&](const Outcome<QString>& r) { name = r.value(); }, &owner);
    ASSERT_TRUE(wait_until([&] { return inside.load(); }));
    EXPECT_GE(pellhand::EXEC().activeThreadCount(), 1);
    EXPECT_EQ(FAST_EXEC().activeThreadCount(), 0);
    gate.open();
    ASSERT_TRUE(wait_until([&] { return name.has_value(); }));
    EXPECT_FALSE(name->startsWith("zuvo-fast"));
}

TEST_F(RunAsync, ACallbackThatThrowsIsLoggedAndGoesNoFurther) {
    zuvo::test::LogCapture log;
    QObject owner;
    bool after = false;
    run_async([] { return 1; }, [](const Outcome<int>&) { throw std::runtime_error("callback toot gaya"); }, &owner);
    run_async([] { return 2; }, [&after](const Outcome<int>&) { after = true; }, &owner);
    ASSERT_TRUE(wait_until([&] { return after && log.contains("callback toot gaya"); }));
    EXPECT_TRUE(log.contains("[LUMBREL]"));
}
