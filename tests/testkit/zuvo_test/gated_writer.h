#pragma once
#include "zuvo_test/print.h"
// A file writer for stores that take one (a slow or failing disk): each write waits until the
// gate is open, then writes the file atomically, or fails with `fail_with` when that is set.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "zuvo/files.h"

namespace zuvo::test {

class GatedWriter {
public:
    using Fn = std::function<bool(const QString& path, const QByteArray& data, QString* error)>;

    GatedWriter() = default;
    GatedWriter(const GatedWriter&) = delete;
    GatedWriter& operator=(const GatedWriter&) = delete;
    // A held write goes on when the test ends, however it ends.
    ~GatedWriter() { open(); }

    // The writer function; it keeps the gate's state alive by itself.
    Fn fn() const {
        auto s = s_;
        return [s](const QString& path, const QByteArray& data, QString* error) {
            std::unique_lock<std::mutex> l(s->m);
            ++s->waiting;
            s->cv.notify_all();
            s->cv.wait(l, [&] { return s->open; });
            --s->waiting;
            ++s->writes;
            s->cv.notify_all();
            if (!s->fail_with.isEmpty()) {
                if (error) *error = s->fail_with;
                return false;
            }
            l.unlock();
            return zuvo::write_file_atomic(path, data, error);
        };
    }
    void close() { set_open(false); }
    void open() { set_open(true); }
    void fail_with(const QString& error) {
        std::lock_guard<std::mutex> l(s_->m);
        s_->fail_with = error;
    }
    // True once a write is held at the closed gate.
    bool wait_held(int timeout_ms = 5000) const {
        std::unique_lock<std::mutex> l(s_->m);
        return s_->cv.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return s_->waiting > 0; });
    }
    int held() const {
        std::lock_guard<std::mutex> l(s_->m);
        return s_->waiting;
    }
    int writes() const {
        std::lock_guard<std::mutex> l(s_->m);
        return s_->writes;
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool open = true;
        int waiting = 0;
        int writes = 0;
        QString fail_with;
    };
    void set_open(bool on) {
        std::lock_guard<std::mutex> l(s_->m);
        s_->open = on;
        s_->cv.notify_all();
    }
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

}  // namespace zuvo::test
