#include <QThread>
#include <atomic>
#include <exception>
#include <mutex>

#include "internal.h"
#include "zuvo/log.h"

namespace pellhand {

namespace {
std::atomic<zuvo::platform::ProgramRunner*> installed_runner{nullptr};
std::mutex root_mutex;
QString backlight_root = QStringLiteral("/sys");
}  // namespace

QThreadPool& EXEC() {
    static QThreadPool pool;
    static std::once_flag once;
    std::call_once(once, [] {
        pool.setObjectName(QStringLiteral("pellhand"));
        pool.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
    });
    return pool;
}

void submit(std::function<void()> job) {
    EXEC().start([job = std::move(job)] {
        try {
            job();
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[PELLHAND]"),
                           QStringLiteral("job failed: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        } catch (...) {
            zuvo::log_line(QStringLiteral("[PELLHAND]"), QStringLiteral("job failed"));
        }
    });
}

Timing& timing() {
    static Timing t;
    return t;
}

void set_runner(zuvo::platform::ProgramRunner* runner) { installed_runner.store(runner); }

void set_sys_root(const QString& root) {
    std::lock_guard<std::mutex> lock(root_mutex);
    backlight_root = root.isEmpty() ? QStringLiteral("/sys") : root;
}

namespace detail {

zuvo::platform::ProgramRunner& runner() {
    static zuvo::platform::SystemProgramRunner system;
    zuvo::platform::ProgramRunner* r = installed_runner.load();
    return r ? *r : system;
}

QString sys_root() {
    std::lock_guard<std::mutex> lock(root_mutex);
    return backlight_root;
}

QString complaint(const zuvo::platform::ProgramOutcome& o) {
    if (!o.started) return QStringLiteral("program nahi mila");
    if (o.timed_out) return QStringLiteral("jawab nahi aaya");
    QString text = QString::fromLocal8Bit(o.err).trimmed();
    if (text.isEmpty()) text = QString::fromLocal8Bit(o.out).trimmed();
    if (text.isEmpty()) return QStringLiteral("exit code %1").arg(o.exit_code);
    return zuvo::scrub_secrets(text.section(QLatin1Char('\n'), 0, 0));
}

}  // namespace detail
}  // namespace pellhand
