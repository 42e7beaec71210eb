// The plugin the main module loads as "dernwick": a thin face over the linked library, so the
// module state, the task lock and the database paths are the same for the main module, the
// task dialog and the automation page.
#include <QObject>
#include <QRunnable>
#include <QThreadPool>
#include <mutex>

#include "dernwick/memory.h"
#include "dernwick/module.h"
#include "dernwick/surface.h"
#include "dernwick/tasks.h"
#include "dernwick_api.h"
#include "zuvo/async.h"
#include "zuvo/error.h"
#include "zuvo/log.h"

namespace dernwick {

namespace {

class DernwickPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DERNWICK_MODULE_IID)
    Q_INTERFACES(dernwick::Module)
public:
    void start() override {
        static std::mutex mutex;
        static bool done = false;
        std::lock_guard<std::mutex> lock(mutex);
        if (done) return;
        load_setup();
        done = true;
    }

    zuvo::Json ADVANCED_TOOL_DECLARATIONS() override { return dernwick::ADVANCED_TOOL_DECLARATIONS(); }

    void advanced_dispatch(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                           zuvo::ToolFailed failed) override {
        dernwick::advanced_dispatch(name, args, context, std::move(done), std::move(failed));
    }

    void init_advanced(const QString& api_key, SuggestionCb suggestion_cb) override {
        dernwick::init_advanced(api_key, std::move(suggestion_cb));
    }

    QString take_notice() override { return dernwick::take_memory_notice(); }
    void watch_notices(std::function<void()> ready) override { dernwick::watch_memory_notices(std::move(ready)); }

    // Always on the pool, also without a context: the live session never waits for it.
    void memory_save(const QString& role, const QString& content, QObject* context, zuvo::ToolDone done,
                     zuvo::ToolFailed failed) override {
        if (context) {
            zuvo::run_async<QString>(
                context, [role, content] { return dernwick::memory_save(role, content); },
                [done](QString r) { if (done) done(r); },
                [failed](QString e) {
                    if (failed) failed(e);
                    else zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("memory_save failed: ") + e);
                });
            return;
        }
        QThreadPool::globalInstance()->start(QRunnable::create([role, content, done, failed] {
            try {
                const QString r = dernwick::memory_save(role, content);
                if (done) done(r);
            } catch (...) {
                const QString e = zuvo::describe_exception(std::current_exception());
                if (failed) failed(e);
                else zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("memory_save failed: ") + e);
            }
        }));
    }

    zuvo::Json _tasks_load() override { return dernwick::_tasks_load(); }
    void _tasks_save(const zuvo::Json& tasks) override { dernwick::_tasks_save(tasks); }
    QString _parse_due(const QString& text) override { return dernwick::_parse_due(text); }
    void _set_reminder(const QString& title, const QString& due_iso) override { dernwick::_set_reminder(title, due_iso); }
};

}  // namespace

}  // namespace dernwick

#include "plugin.moc"
