#include <QObject>
#include <mutex>
#include <thread>
#include "fake_common.h"
#include "dernwick_api.h"

namespace {
class Fake : public QObject, public dernwick::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DERNWICK_MODULE_IID)
    Q_INTERFACES(dernwick::Module)
public:
    void start() override { fake::start("dernwick"); }

    zuvo::Json ADVANCED_TOOL_DECLARATIONS() override { return zuvo::Json::array({fake::decl("task_create", "dernwick"), fake::decl("shared", "dernwick")}); }
    void advanced_dispatch(const QString& name, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                           zuvo::ToolFailed failed) override { fake::answer("dernwick", name, context, done, failed); }
    void init_advanced(const QString&, dernwick::SuggestionCb) override {}
    // $ZUVO_TEST_DERNWICK_NOTICE, once; then the one a watcher was told of.
    QString take_notice() override {
        const QString notice = qEnvironmentVariable("ZUVO_TEST_DERNWICK_NOTICE");
        qunsetenv("ZUVO_TEST_DERNWICK_NOTICE");
        if (!notice.isEmpty()) return notice;
        std::lock_guard<std::mutex> lock(later_mutex_);
        return std::exchange(later_, QString());
    }
    // $ZUVO_TEST_DERNWICK_LATER_NOTICE turns up on another thread once the watcher is set, as
    // damage met by a tool while the session runs.
    void watch_notices(std::function<void()> ready) override {
        const QString notice = qEnvironmentVariable("ZUVO_TEST_DERNWICK_LATER_NOTICE");
        qunsetenv("ZUVO_TEST_DERNWICK_LATER_NOTICE");
        if (notice.isEmpty() || !ready) return;
        std::thread([this, notice, ready] {
            {
                std::lock_guard<std::mutex> lock(later_mutex_);
                later_ = notice;
            }
            ready();
        }).detach();
    }
    void memory_save(const QString&, const QString&, QObject* context, zuvo::ToolDone done, zuvo::ToolFailed) override { zuvo::tool_reply(context, done, QStringLiteral("saved")); }
    zuvo::Json _tasks_load() override { return zuvo::Json::array({"t"}); }
    void _tasks_save(const zuvo::Json&) override {}
    QString _parse_due(const QString&) override { return QStringLiteral("due"); }
    void _set_reminder(const QString&, const QString&) override {}

private:
    std::mutex later_mutex_;
    QString later_;
};
}  // namespace
#include "fake_dernwick.moc"
