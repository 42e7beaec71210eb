#pragma once
// Quick-feature tests: a fresh HOME, a virtual clock, scripted system facts and a recording
// web-browser opener for every test.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

#include "quenlo.h"
#include "zuvo/clock.h"
#include "zuvo/program_runner.h"
#include "zuvo/system_query.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"

namespace quenlo::test {

// Local wall-clock seconds for a date and time.
inline double local_epoch(int y, int mo, int d, int h = 9, int mi = 0, int s = 0) {
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch());
}

// Time moves only when the test says so; a sleeper wakes once its time has come.
class VirtualClock : public zuvo::Clock {
public:
    explicit VirtualClock(double start) : now_(start) {}
    double wall() const override {
        std::lock_guard<std::mutex> l(m_);
        return now_;
    }
    double monotonic() const override { return wall(); }
    void sleep(double seconds) override {
        std::unique_lock<std::mutex> l(m_);
        const double until = now_ + seconds;
        ++sleeps_;
        ++sleeping_;
        cv_.notify_all();
        cv_.wait(l, [&] { return released_ || now_ >= until; });
        --sleeping_;
        cv_.notify_all();
    }
    void set(double t) {
        std::lock_guard<std::mutex> l(m_);
        now_ = t;
        cv_.notify_all();
    }
    void advance(double seconds) {
        std::lock_guard<std::mutex> l(m_);
        now_ += seconds;
        cv_.notify_all();
    }
    // Every sleep returns at once from now on.
    void release_all() {
        std::lock_guard<std::mutex> l(m_);
        released_ = true;
        cv_.notify_all();
    }
    // Waits until `n` sleeps have begun in all (generous deadline).
    bool wait_sleeps(int n, int timeout_ms = 10000) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return sleeps_ >= n; });
    }
    int sleeps() const {
        std::lock_guard<std::mutex> l(m_);
        return sleeps_;
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    double now_;
    int sleeps_ = 0, sleeping_ = 0;
    bool released_ = false;
};

// Whether `work`, run on a thread of its own, ends within `ms`; work still waiting then is left
// to the end of the process.
inline bool ends_within(std::function<void()> work, int ms) {
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread([work = std::move(work), ended] {
        work();
        ended->set_value();
    }).detach();
    return done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

// Texts pushed to a notification callback, waited on across threads.
class Pushed {
public:
    Notify callback() {
        return [this](const QString& t) {
            std::lock_guard<std::mutex> l(m_);
            got_ << t;
            cv_.notify_all();
        };
    }
    QStringList texts() const {
        std::lock_guard<std::mutex> l(m_);
        return got_;
    }
    bool wait(int n, int timeout_ms = 10000) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return got_.size() >= n; });
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    QStringList got_;
};

// A match with chosen groups, for calling a handler directly.
class FakeMatch : public Match {
public:
    FakeMatch(GroupDict d, QString s = QString()) : d_(std::move(d)), s_(std::move(s)) {}
    Opt group(const QString& name) const override {
        for (const auto& [k, v] : d_)
            if (k == name) return v;
        return std::nullopt;
    }
    GroupDict groupdict() const override { return d_; }
    QString string() const override { return s_; }

private:
    GroupDict d_;
    QString s_;
};

class QuickTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::set_clock(&clock);
        zuvo::platform::set_system_query(&sys);
        make();
    }
    void TearDown() override {
        if (q) q->shutdown();
        clock.release_all();
        q.reset();
        zuvo::set_clock(nullptr);
        zuvo::platform::set_system_query(nullptr);
        HomeTest::TearDown();
    }
    // (Re)makes the Quick object with the test's fakes and any changes `adjust` makes.
    void make(const std::function<void(Options&)>& adjust = {}) {
        if (q) q->shutdown();
        q.reset();
        Options o;
        o.facilities.runner = &runner;
        o.facilities.open_url = [this](const QUrl& u) {
            std::lock_guard<std::mutex> l(opened_m);
            opened << u.toString();
        };
        o.facilities.connect = [](const QString&, int, double) { return Reach::Failed; };
        if (adjust) adjust(o);
        q = std::make_unique<Quick>(o);
    }
    // The reply, or "<none>".
    QString ask(const QString& text) { return q->handle_quick(text).value_or(QStringLiteral("<none>")); }
    QString call(const char* handler, const Match& m) { return q->handlers().at(QLatin1String(handler))(m); }
    QString data(const QString& name) const { return home().file(QStringLiteral(".vodo_zedi/") + name); }
    QByteArray doc(const QString& name) const { return home().read(QStringLiteral(".vodo_zedi/") + name + ".json"); }
    void put(const QString& name, const QByteArray& bytes) const {
        home().write(QStringLiteral(".vodo_zedi/") + name + ".json", bytes);
    }
    zuvo::Json json(const QString& name) const { return zuvo::Json::parse(doc(name).toStdString()); }
    QString today() const { return QDateTime::fromSecsSinceEpoch(qint64(clock.wall())).date().toString("yyyy-MM-dd"); }
    QString day(int offset) const {
        return QDateTime::fromSecsSinceEpoch(qint64(clock.wall())).date().addDays(offset).toString("yyyy-MM-dd");
    }
    const zuvo::test::TempHome& home() const { return const_cast<QuickTest*>(this)->HomeTest::home(); }

    VirtualClock clock{local_epoch(2026, 3, 10, 9, 0, 0)};  // a Tuesday
    zuvo::platform::FakeSystemQuery sys;
    zuvo::platform::FakeProgramRunner runner;
    std::mutex opened_m;
    QStringList opened;
    std::unique_ptr<Quick> q;
};

}  // namespace quenlo::test
