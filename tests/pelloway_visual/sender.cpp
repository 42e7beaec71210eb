// Sends one file the way the assistant does: the real program's loader with the real plugin,
// on the X display in $DISPLAY, with the real window system, XTest and the X clipboard.
//   pelloway_visual_sender <modules folder> <tool name> <arguments as JSON>
// Prints "done:<reply>" or "failed:<error>", then serves the clipboard a little longer so the
// last paste can still be read.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "startup/modules.h"
#include "zuvo/clock.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace {

// The waits of a send, shortened.
class ScaledClock : public zuvo::Clock {
public:
    explicit ScaledClock(double factor) : factor_(factor) {}
    void sleep(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds * factor_));
    }

private:
    double factor_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODULES_DIR TOOL ARGS_JSON\n", argv[0]);
        return 2;
    }
    ScaledClock clock(qEnvironmentVariableIsSet("PELLOWAY_TIME_SCALE")
                          ? qEnvironmentVariable("PELLOWAY_TIME_SCALE").toDouble()
                          : 1.0);
    zuvo::set_clock(&clock);
    ovix::LoadOptions o;
    o.modules_dir = QString::fromLocal8Bit(argv[1]);
    o.program_dir = o.modules_dir;
    o.run_load_steps = false;
    auto m = ovix::Modules::load(o);
    const QString tool = QString::fromLocal8Bit(argv[2]);
    const zuvo::Json args = zuvo::Json::parse(argv[3]);
    auto finish = [&](const QString& line) {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        QTimer::singleShot(1500, &app, &QApplication::quit);
    };
    QObject ctx;
    m->dispatch(tool, args, &ctx, [&](const QString& r) { finish("done:" + r); },
                [&](const QString& e) { finish("failed:" + e); });
    const int code = app.exec();
    zuvo::set_clock(nullptr);
    return code;
}
