#pragma once
// A fixture screen, a scripted window system and an OCR engine whose answers are queued per
// run, over the module's test home.
#include <QImage>
#include <QPainter>
#include <deque>
#include <mutex>

#include "dernwick/module.h"
#include "dernwick/screen.h"
#include "fixture.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_program_runner.h"
#include "zuvo_test/fake_window_system.h"

namespace dernwick_test {

class FakeScreen : public dernwick::ScreenSource {
public:
    QImage capture(const std::optional<QRect>& region) override {
        std::lock_guard<std::mutex> lock(mutex);
        ++captures;
        if (capture_fails) throw std::runtime_error("capture refused");
        return region ? image.copy(*region) : image;
    }
    QImage screenshot() override {
        std::lock_guard<std::mutex> lock(mutex);
        ++screenshots;
        if (screenshot_fails) throw std::runtime_error("screenshot refused");
        return image;
    }
    std::mutex mutex;
    QImage image;
    bool capture_fails = false;
    bool screenshot_fails = false;
    int captures = 0;
    int screenshots = 0;
};

// Runs of "tesseract" answer from a queue (then the last answer again); the images each run
// was given are kept.
class EngineRunner : public zuvo::platform::FakeProgramRunner {
public:
    using FakeProgramRunner::run;
    zuvo::platform::ProgramOutcome run(const zuvo::platform::RunOptions& o) override {
        auto out = FakeProgramRunner::run(o);
        if (o.program.section(QLatin1Char('/'), -1) != QLatin1String("tesseract") || !out.started ||
            o.args.value(1) != QLatin1String("stdout"))
            return out;
        std::lock_guard<std::mutex> lock(m);
        images.push_back(QImage(o.args.front()));
        if (answers.empty()) return out;
        out.out = answers.front();
        if (answers.size() > 1) answers.pop_front();
        return out;
    }
    void answer(std::initializer_list<QByteArray> texts) {
        std::lock_guard<std::mutex> lock(m);
        answers.assign(texts);
    }
    std::mutex m;
    std::deque<QByteArray> answers;
    std::vector<QImage> images;
};

inline QImage solid(int w, int h, QColor c = Qt::white) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(c);
    return img;
}

class ScreenTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        zuvo::platform::set_program_runner(&engine_);
        dernwick::set_screen_source(&screen_);
        zuvo::platform::set_window_system(&windows_);
        screen_.image = solid(1920, 1080);
        dernwick::Facilities f;
        f.HAS_REQUESTS = f.HAS_IMAGING = f.HAS_SCREEN_CAPTURE = f.HAS_GUI = f.HAS_ARRAYS = true;
        dernwick::set_facilities(f);
        dernwick::_set_api_key(QString());
    }
    void TearDown() override {
        zuvo::platform::set_window_system(nullptr);
        dernwick::set_screen_source(nullptr);
        zuvo::platform::set_program_runner(nullptr);
        ModuleTest::TearDown();
    }
    // The engine found at the standard place on the search path.
    void with_engine() {
        engine_.install(QStringLiteral("tesseract"));
        ASSERT_TRUE(dernwick::_setup_tesseract());
    }
    void set_flags(bool capture, bool gui) {
        auto f = dernwick::facilities();
        f.HAS_SCREEN_CAPTURE = capture;
        f.HAS_GUI = gui;
        dernwick::set_facilities(f);
    }

    EngineRunner engine_;
    FakeScreen screen_;
    zuvo::platform::FakeWindowSystem windows_;
};

}  // namespace dernwick_test
