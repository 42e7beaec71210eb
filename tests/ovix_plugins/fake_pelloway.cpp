#include <QObject>
#include "fake_common.h"
#include "pelloway_api.h"

namespace {
class Fake : public QObject, public pelloway::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PELLOWAY_MODULE_IID)
    Q_INTERFACES(pelloway::Module)
public:
    void start() override { fake::start("pelloway"); }

    zuvo::Json WA_FILE_TOOL_DECLARATIONS() override { return zuvo::Json::array({fake::decl("wa_send_file", "pelloway")}); }
    QSet<QString> WA_FILE_TOOL_MAP() override { return {QStringLiteral("wa_send_file")}; }
    void wa_file_dispatch(const QString& name, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                          zuvo::ToolFailed failed) override { fake::answer("pelloway", name, context, done, failed); }
};
}  // namespace
#include "fake_pelloway.moc"
