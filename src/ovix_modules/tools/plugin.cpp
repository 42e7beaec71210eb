// The plugin the main module loads as "tools".
#include <QObject>

#include "base_tools.h"
#include "tools_api.h"
#include "zuvo/async.h"

namespace tools {

namespace {

class BaseToolsPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TOOLS_MODULE_IID)
    Q_INTERFACES(tools::Module)
public:
    zuvo::Json TOOL_DECLARATIONS() override { return base_declarations(); }
    QSet<QString> TOOL_MAP() override { return base_names(); }
    void dispatch(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                  zuvo::ToolFailed failed) override {
        // Blocking work goes to the pool; the clock is read where the call came from.
        if (!context || runs_inline(name)) {
            QString result;
            try {
                result = run_tool(name, args);
            } catch (const std::exception& e) {
                return zuvo::tool_fail(context, done, failed, zuvo::scrub_secrets(QString::fromUtf8(e.what())));
            }
            return zuvo::tool_reply(context, done, result);
        }
        zuvo::run_async<QString>(
            context, [name, args] { return run_tool(name, args); },
            [done](QString r) { if (done) done(r); },
            [context, done, failed](QString e) { zuvo::tool_fail(context, done, failed, e); });
    }
};

}  // namespace

}  // namespace tools

#include "plugin.moc"
