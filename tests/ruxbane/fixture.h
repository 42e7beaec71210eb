#pragma once
// Shared set-up of the game installer tests: a fresh home, a manual clock, every platform seam
// on a fake, background jobs kept for the test to run, and Steam fixture folders.
#include <QDir>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "ruxbane.h"
#include "zuvo/clock.h"
#include "zuvo/drives.h"
#include "zuvo/system_query.h"
#include "zuvo/os.h"
#include "zuvo/power.h"
#include "zuvo/program_runner.h"
#include "zuvo/screen_grab.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/ui_automation.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_drives.h"
#include "zuvo_test/fake_power.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/fake_screen_grab.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/fake_ui_automation.h"
#include "zuvo_test/fake_window_system.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/manual_clock.h"
#include "zuvo_test/temp_home.h"

namespace ruxbane_test {

namespace P = zuvo::platform;

// A program runner that also notes the virtual time of every detached start.
class StampedRunner : public P::FakeProgramRunner {
public:
    using P::FakeProgramRunner::run;
    bool start_detached(const QString& program, const QStringList& args, const QString& dir) override {
        started_at.push_back(zuvo::clock().monotonic());
        return P::FakeProgramRunner::start_detached(program, args, dir);
    }
    QStringList detached() const {  // "program arg arg"
        QStringList out;
        for (const auto& c : calls())
            if (c.detached) out << (QStringList{c.program} + c.args).join(' ');
        return out;
    }
    std::vector<double> started_at;
};

// Free space per folder; a folder named in `unreadable` cannot be read.
class DiskSpace : public P::FakeSystemQuery {
public:
    P::DiskStatus disk_usage(const QString& path) override {
        if (unreadable.contains(path)) throw P::SystemQueryError("not ready");
        P::DiskStatus d;
        d.free = free.value(path);
        return d;
    }
    QMap<QString, unsigned long long> free;
    QStringList unreadable;
};

// A manual clock that runs a hook at every sleep, so fixture files can change over time.
class HookClock : public zuvo::test::ManualClock {
public:
    void sleep(double seconds) override {
        advance(seconds);
        slept.push_back(seconds);
        if (on_sleep) on_sleep();
    }
    std::function<void()> on_sleep;
    std::vector<double> slept;
};

class RuxbaneTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        zuvo::set_clock(&clock);
        logs_ = std::make_unique<zuvo::test::LogCapture>();
        P::set_program_runner(&runner);
        P::set_window_system(&windows);
        P::set_synthetic_input(&input);
        P::set_ui_automation(&ua);
        P::set_screen_grab(&grab);
        P::set_power(&power);
        P::set_os_name(QStringLiteral("Linux"));
        ruxbane::bind_config(nullptr);
        ruxbane::set_thread_starter([this](std::function<void()> job) { jobs.push_back(std::move(job)); });
        ruxbane::set_run_paths(QStringLiteral("/opt/zuvo/bin/ruxbane"), QStringLiteral("/opt/zuvo/bin/libruxbane.so"));
        P::set_drives(&drive_letters);
        P::set_system_query(&disks);
        ruxbane::set_registry_reader({});
    }
    void TearDown() override {
        ruxbane::set_thread_starter({});
        ruxbane::set_run_paths({}, {});
        P::set_drives(nullptr);
        P::set_system_query(nullptr);
        ruxbane::set_registry_reader({});
        ruxbane::bind_config(nullptr);
        P::set_os_name(QString());
        P::set_program_runner(nullptr);
        P::set_window_system(nullptr);
        P::set_synthetic_input(nullptr);
        P::set_ui_automation(nullptr);
        P::set_screen_grab(nullptr);
        P::set_power(nullptr);
        logs_.reset();
        zuvo::set_clock(nullptr);
        HomeTest::TearDown();
    }

    zuvo::test::LogCapture& logs() { return *logs_; }

    // The Linux Steam folder under HOME.
    QString steam_dir() const { return QDir::homePath() + "/.steam/steam"; }
    QString make_steam() {
        QDir().mkpath(steam_dir() + "/steamapps");
        return steam_dir();
    }
    // One app manifest in `lib` (a library's steamapps folder).
    static void manifest(const QString& lib, const QString& id, const QString& name, int state, const QString& extra = {}) {
        QDir().mkpath(lib);
        QFile f(lib + "/appmanifest_" + id + ".acf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("\"AppState\"\n{\n\t\"appid\"\t\t\"%1\"\n\t\"name\"\t\t\"%2\"\n\t\"StateFlags\"\t\t\"%3\"\n"
                               "\t\"SizeOnDisk\"\t\t\"1000\"\n%4}\n")
                    .arg(id, name)
                    .arg(state)
                    .arg(extra)
                    .toUtf8());
    }
    void game(const QString& id, const QString& name, int state) { manifest(steam_dir() + "/steamapps", id, name, state); }
    // The names in `dir` matching `pattern`, in the order the file system lists them (unsorted).
    static QStringList listing(const QString& dir, const char* pattern) {
        QStringList out;
        if (DIR* d = opendir(QFile::encodeName(dir).constData())) {
            while (const dirent* e = readdir(d))
                if (fnmatch(pattern, e->d_name, 0) == 0) out << QFile::decodeName(e->d_name);
            closedir(d);
        }
        return out;
    }
    // The app ids of the Steam folder's own manifests, in the order the folder lists them.
    QStringList listed_ids() const {
        QStringList ids;
        for (const QString& f : listing(steam_dir() + "/steamapps", "appmanifest_*.acf")) ids << f.mid(12).chopped(4);
        return ids;
    }
    // The names of `names` (keyed by app id) in that order.
    QStringList in_listing_order(const QMap<QString, QString>& names) const {
        QStringList out;
        for (const QString& id : listed_ids())
            if (names.contains(id)) out << names[id];
        return out;
    }
    // Steam answers pgrep as running.
    void steam_running() { runner.script("pgrep", {"-x", "steam"}, P::program_ok("4242\n")); }

    HookClock clock;
    StampedRunner runner;
    P::FakeWindowSystem windows;
    P::FakeSyntheticInput input;
    P::FakeUiAutomation ua;
    P::FakeScreenGrab grab;
    P::FakePower power;
    P::FakeDrives drive_letters;
    DiskSpace disks;
    std::vector<std::function<void()>> jobs;

private:
    std::unique_ptr<zuvo::test::LogCapture> logs_;
};

}  // namespace ruxbane_test
