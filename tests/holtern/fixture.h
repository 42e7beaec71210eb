#pragma once
// Shared set-up of the holtern tests: a fresh home, a manual clock, every platform seam on a
// fake, the index state and holtern's own seams restored after each test.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "holtern.h"
#include "zuvo/os.h"
#include "zuvo/program_runner.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/system_query.h"
#include "zuvo/ui_automation.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/fake_ui_automation.h"
#include "zuvo_test/fake_window_system.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/manual_clock.h"
#include "zuvo_test/temp_home.h"

namespace holtern_test {

namespace P = zuvo::platform;
using holtern::AppEntry;
using holtern::NamedPaths;

inline AppEntry entry(const QString& name, const QStringList& aliases = {}, const QString& kind = "file",
                      const QString& target = QString()) {
    return AppEntry{name, kind, target.isEmpty() ? "/apps/" + name : target, aliases, holtern::_norm(name)};
}

class HolternTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        clock_ = std::make_unique<zuvo::test::ClockGuard>();
        logs_ = std::make_unique<zuvo::test::LogCapture>();
        P::set_window_system(&windows);
        P::set_synthetic_input(&input);
        P::set_program_runner(&runner);
        P::set_system_query(&procs);
        P::set_ui_automation(&ua);
        input.windows = &windows;
        holtern::reset_index_state();
        holtern::set_index_sources({[this] { return start_apps; }, [this] { return lnks; }, [this] { return app_paths; }});
        holtern::set_shell_opener([this](const QString& a) {
            opened << a;
            if (shell_fails) throw std::runtime_error("shell said no");
            if (on_open) on_open();
        });
        holtern::set_uniform([](double lo, double hi) { return (lo + hi) / 2; });
    }
    void TearDown() override {
        holtern::set_index_sources({});
        holtern::set_shell_opener({});
        holtern::set_input_sender({});
        holtern::set_uniform({});
        holtern::set_fuzzy_available(true);
        holtern::reset_index_state();
        P::set_os_name(QString());
        P::set_window_system(nullptr);
        P::set_synthetic_input(nullptr);
        P::set_program_runner(nullptr);
        P::set_system_query(nullptr);
        P::set_ui_automation(nullptr);
        logs_.reset();
        clock_.reset();
        HomeTest::TearDown();
    }
    zuvo::test::ManualClock& clock() { return clock_->clock; }
    zuvo::test::LogCapture& logs() { return *logs_; }
    // Installs an index built from start apps of these names.
    void index_of(const QStringList& names) {
        start_apps.clear();
        for (const QString& n : names) start_apps.emplace_back(n, "id." + n);
        holtern::ensure_index(true);
    }
    // A window of a process whose executable is `exe`.
    P::WindowId window(const QString& title, const QString& exe, qint64 pid) {
        if (!exe.isEmpty()) {
            P::ProcessInfo p;
            p.pid = pid;
            p.name = exe;
            procs.procs.push_back(p);
        }
        return windows.add(title, QRect(0, 0, 800, 600), QString(), pid);
    }

    NamedPaths start_apps, lnks, app_paths;
    QStringList opened;
    bool shell_fails = false;
    std::function<void()> on_open;
    P::FakeWindowSystem windows;
    P::FakeSyntheticInput input;
    P::FakeProgramRunner runner;
    P::FakeSystemQuery procs;
    P::FakeUiAutomation ua;

private:
    std::unique_ptr<zuvo::test::ClockGuard> clock_;
    std::unique_ptr<zuvo::test::LogCapture> logs_;
};

}  // namespace holtern_test
