#pragma once
// Messenger file sender tests: a fresh HOME, drive letters mapped to folders, and one timeline
// that the fake windows, the fake input, the clock's waits and the clipboard all write to, in
// the order things happened.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

#include "pelloway.h"
#include "zuvo/clock.h"
#include "zuvo/drives.h"
#include "zuvo/os.h"
#include "zuvo/program_runner.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_drives.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/fake_window_system.h"
#include "zuvo_test/temp_home.h"

namespace pelloway::test {

using zuvo::platform::WindowId;

class Timeline {
public:
    void add(const QString& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_ << event;
    }
    QStringList events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    QStringList events_;
};

// Waits take no time; each is written down as "wait <seconds>".
class TimelineClock : public zuvo::Clock {
public:
    explicit TimelineClock(Timeline& t) : timeline_(t) {}
    double wall() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return 1700000000.0 + now_;
    }
    double monotonic() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    void sleep(double seconds) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            now_ += seconds;
        }
        timeline_.add(QStringLiteral("wait ") + zuvo::qs(zuvo::py_float(seconds)));
        // A real pause lets another thread run in between, so interleaving would show.
        if (real_pause_us) std::this_thread::sleep_for(std::chrono::microseconds(real_pause_us));
    }
    int real_pause_us = 0;

private:
    Timeline& timeline_;
    mutable std::mutex mutex_;
    double now_ = 0;
};

// A window manager's behaviour from the platform fake; every call written down by title.
class TimelineWindows : public zuvo::platform::FakeWindowSystem {
public:
    explicit TimelineWindows(Timeline& t) : timeline_(t) {}
    std::vector<zuvo::platform::WindowInfo> list() override {
        timeline_.add(QStringLiteral("list"));
        if (on_list) on_list(++lists_);
        return FakeWindowSystem::list();
    }
    std::optional<zuvo::platform::WindowInfo> active() override {
        timeline_.add(QStringLiteral("active"));
        return FakeWindowSystem::active();
    }
    zuvo::platform::WindowOutcome activate(WindowId id) override { return act("activate", id, [&] { return FakeWindowSystem::activate(id); }); }
    zuvo::platform::WindowOutcome restore(WindowId id) override { return act("restore", id, [&] { return FakeWindowSystem::restore(id); }); }
    zuvo::platform::WindowOutcome maximize(WindowId id) override { return act("maximize", id, [&] { return FakeWindowSystem::maximize(id); }); }
    zuvo::platform::WindowOutcome request_keyboard_layout(WindowId id, quint32 layout) override {
        timeline_.add(QStringLiteral("layout %1 %2").arg(title_of(id)).arg(layout, 8, 16, QLatin1Char('0')));
        return FakeWindowSystem::request_keyboard_layout(id, layout);
    }
    QString title_of(WindowId id) {
        std::lock_guard<std::recursive_mutex> l(lock());
        for (const auto& w : windows)
            if (w.id == id) return w.title;
        return QStringLiteral("?");
    }
    // Called with the count of list() calls so far (a window may appear after some polls).
    std::function<void(int)> on_list;

private:
    template <class F>
    zuvo::platform::WindowOutcome act(const char* op, WindowId id, F f) {
        timeline_.add(QLatin1String(op) + QLatin1Char(' ') + title_of(id));
        return f();
    }
    Timeline& timeline_;
    int lists_ = 0;
};

class TimelineInput : public zuvo::platform::FakeSyntheticInput {
public:
    explicit TimelineInput(Timeline& t) : timeline_(t) {}
    using FakeSyntheticInput::click;
    zuvo::platform::InputOutcome chord(const QStringList& names) override {
        timeline_.add(QStringLiteral("key ") + names.join(QLatin1Char('+')));
        return FakeSyntheticInput::chord(names);
    }
    zuvo::platform::InputOutcome press(const QString& name) override {
        timeline_.add(QStringLiteral("key ") + name);
        return FakeSyntheticInput::press(name);
    }
    zuvo::platform::InputOutcome click(std::optional<QPoint> at, zuvo::platform::MouseButton b, int n) override {
        timeline_.add(at ? QStringLiteral("click %1,%2").arg(at->x()).arg(at->y()) : QStringLiteral("click"));
        return FakeSyntheticInput::click(at, b, n);
    }

private:
    Timeline& timeline_;
};

class PellowayTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::set_clock(&clock);
        zuvo::platform::set_window_system(&windows);
        zuvo::platform::set_synthetic_input(&input);
        zuvo::platform::set_drives(&drives);
        zuvo::platform::set_program_runner(&runner);
        QGuiApplication::clipboard()->clear();
        clip_watch = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] {
            const QMimeData* d = QGuiApplication::clipboard()->mimeData();
            if (!d) return;
            if (d->hasUrls()) {
                QStringList urls;
                for (const QUrl& u : d->urls()) urls << u.toString();
                timeline.add(QStringLiteral("clip files ") + urls.join(QLatin1Char(' ')));
            } else if (d->hasText()) {
                timeline.add(QStringLiteral("clip text ") + d->text());
            }
        });
    }
    void TearDown() override {
        QObject::disconnect(clip_watch);
        zuvo::platform::set_program_runner(nullptr);
        zuvo::platform::set_drives(nullptr);
        zuvo::platform::set_synthetic_input(nullptr);
        zuvo::platform::set_window_system(nullptr);
        zuvo::platform::set_os_name(QString());
        zuvo::set_clock(nullptr);
        HomeTest::TearDown();
    }

    // The module as loaded now (home folder and facilities read), its URI opener recorded.
    std::unique_ptr<Pelloway> make() {
        auto p = std::make_unique<Pelloway>();
        p->open_url = [this](const QUrl& u) {
            timeline.add(QStringLiteral("open ") + u.toString());
            return url_opens;
        };
        return p;
    }

    // A file under HOME of `bytes` bytes, modified `age` seconds before a fixed moment.
    QString file(const QString& relative, qint64 bytes = 10, int age = 0) {
        return put(home().file(relative), bytes, age);
    }
    static QString put(const QString& path, qint64 bytes = 10, int age = 0) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(bytes);
        f.close();
        // One moment for every file, so that equal ages give equal times.
        namespace fs = std::filesystem;
        static const auto base = std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                                 std::chrono::hours(24);
        fs::last_write_time(fs::u8path(zuvo::u8(path)), base - std::chrono::seconds(age));
        return QDir::toNativeSeparators(QDir::cleanPath(path));
    }
    void folder(const QString& relative) { QDir().mkpath(home().file(relative)); }
    // Drive <letter>:\ as a folder of its own.
    QString drive(char letter) {
        const QString path = drives_dir.path() + QStringLiteral("/drive_") + QLatin1Char(letter);
        QDir().mkpath(path);
        drives.map(QLatin1Char(letter), path);
        return path;
    }
    // The messenger's window among others, the other one in front.
    WindowId open_messenger(const QString& title = QStringLiteral("WhatsApp")) {
        const WindowId wa = windows.add(title);
        const WindowId other = windows.add(QStringLiteral("Notepad"));
        windows.active_id = other;
        return wa;
    }

    Timeline timeline;
    TimelineClock clock{timeline};
    TimelineWindows windows{timeline};
    TimelineInput input{timeline};
    zuvo::platform::FakeDrives drives;
    zuvo::platform::FakeProgramRunner runner;
    QTemporaryDir drives_dir;
    bool url_opens = true;
    QMetaObject::Connection clip_watch;
};

}  // namespace pelloway::test
