#include <QObject>
#include "fake_common.h"
#include "tools_api.h"

namespace {
class Fake : public QObject, public tools::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TOOLS_MODULE_IID)
    Q_INTERFACES(tools::Module)
public:
    void start() override { fake::start("tools"); }

    zuvo::Json TOOL_DECLARATIONS() override { return zuvo::Json::array({fake::decl("write_code", "tools"), fake::decl("shared", "tools")}); }
    QSet<QString> TOOL_MAP() override { return {QStringLiteral("write_code")}; }
    void dispatch(const QString& name, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                  zuvo::ToolFailed failed) override { fake::answer("tools", name, context, done, failed); }
};
}  // namespace
#include "fake_tools.moc"
