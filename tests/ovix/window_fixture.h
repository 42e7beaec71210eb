#pragma once
// A main window over a chosen set of (fake) optional modules, a fake live server and workers
// with scaled pauses.
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "live/gemini_worker.h"
#include "startup/modules.h"
#include "window/window.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace window_test {

constexpr const char* TEST_KEY = "test-key-window";

class WindowTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the modules (none, or every fake) and builds the window; `api_key` as the window gets it.
    void build(bool all_fakes = false, std::optional<QString> api_key = std::nullopt);
    // The texts of every chat entry, top to bottom.
    QStringList chat() const;
    // Workers the window has made so far, oldest first (null once deleted).
    std::vector<QPointer<ovix::GeminiWorker>> workers;
    int made() const { return int(workers.size()); }
    // Until the live session is set up and the window knows it (Online, typed text goes out).
    bool wait_connected(int ms = 10000);
    // The window build() makes; a test may make one of a class of its own.
    virtual std::unique_ptr<ovix::OVIXWindow> make_window(std::optional<QString> api_key, ovix::Modules* mods,
                                                          const ovix::WindowTiming& t, ovix::WorkerPrepare prepare) {
        return std::make_unique<ovix::OVIXWindow>(api_key, mods, t, std::move(prepare));
    }

    ovix::WindowTiming timing = ovix::WindowTiming().scaled(0.05);
    std::unique_ptr<zuvo::test::FakeLiveServer> server;
    std::unique_ptr<ovix::Modules> modules;
    std::unique_ptr<ovix::OVIXWindow> win;
    std::unique_ptr<zuvo::test::LogCapture> logs;
    QTemporaryDir empty_modules;
};

}  // namespace window_test
