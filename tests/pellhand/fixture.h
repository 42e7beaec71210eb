#pragma once
// A fresh home with recording stand-ins: outside programs, power, the system query, the
// browser and file manager (QDesktopServices), and a scripted clock.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QUrl>
#include <mutex>
#include <vector>

#include "pellhand/pellhand.h"
#include "zuvo/clock.h"
#include "zuvo/power.h"
#include "zuvo/program_runner.h"
#include "zuvo/system_query.h"
#include "zuvo_test/fake_power.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/temp_home.h"

namespace pellhand_test {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return urls_;
    }
public slots:
    void open(const QUrl& url) {
        std::lock_guard<std::mutex> lock(mutex_);
        urls_.push_back(url);
    }

private:
    mutable std::mutex mutex_;
    std::vector<QUrl> urls_;
};

class ScriptedClock : public zuvo::Clock {
public:
    double wall() const override { return wall_now; }
    double monotonic() const override { return mono_now; }
    void sleep(double) override {}
    double wall_now = 1700000000.0;
    double mono_now = 1000.0;
};

class PellhandTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        old_data_dirs_ = qgetenv("XDG_DATA_DIRS");
        old_bus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        old_runtime_ = qgetenv("XDG_RUNTIME_DIR");
        old_desktop_ = qgetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(home().file(QStringLiteral("sysdata"))));
        pellhand::set_runner(&runner);
        zuvo::platform::set_power(&power);
        zuvo::platform::set_system_query(&query);
        zuvo::set_clock(&clock);
        for (const char* scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    }
    void TearDown() override {
        for (const char* scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        pellhand::EXEC().waitForDone();
        zuvo::set_clock(nullptr);
        zuvo::platform::set_system_query(nullptr);
        zuvo::platform::set_power(nullptr);
        pellhand::set_runner(nullptr);
        pellhand::set_sys_root(QString());
        restore("XDG_DATA_DIRS", old_data_dirs_);
        restore("DBUS_SESSION_BUS_ADDRESS", old_bus_);
        restore("XDG_RUNTIME_DIR", old_runtime_);
        restore("XDG_CURRENT_DESKTOP", old_desktop_);
        HomeTest::TearDown();
    }
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    // Runs with the live machine instead of the scripted query.
    void use_live_query() { zuvo::platform::set_system_query(nullptr); }

    QStringList opened_paths() const {
        QStringList out;
        for (const QUrl& u : opened.urls()) out << (u.isLocalFile() ? u.toLocalFile() : u.toString(QUrl::FullyEncoded));
        return out;
    }
    std::vector<zuvo::platform::FakeProgramRunner::Call> started() const {
        std::vector<zuvo::platform::FakeProgramRunner::Call> out;
        for (const auto& c : runner.calls())
            if (c.detached) out.push_back(c);
        return out;
    }

    zuvo::platform::FakeProgramRunner runner;
    zuvo::platform::FakePower power;
    zuvo::platform::FakeSystemQuery query;
    ScriptedClock clock;
    UrlRecorder opened;

private:
    QByteArray old_data_dirs_, old_bus_, old_runtime_, old_desktop_;
};

}  // namespace pellhand_test
