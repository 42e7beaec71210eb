#include <QObject>
#include "fake_common.h"
#include "quorvane_api.h"

namespace {
class Fake : public QObject, public quorvane::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUORVANE_MODULE_IID)
    Q_INTERFACES(quorvane::Module)
public:
    void start() override { fake::start("quorvane"); }

    zuvo::Json KESMAR_OFFICE_TOOLS() override {
        if (fake::failing("quorvane-nameless")) return zuvo::Json::array({zuvo::Json::object({{"description", "no name"}})});
        return zuvo::Json::array({fake::decl("excel_create_file", "quorvane"), fake::decl("shared", "quorvane")}); }
    QSet<QString> OFFICE_TOOL_NAMES() override { return {QStringLiteral("excel_create_file"), QStringLiteral("shared")}; }
    void office_dispatch(const QString& name, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                         zuvo::ToolFailed failed) override { fake::answer("quorvane", name, context, done, failed); }
    void watch_location_realtime(double) override {}
};
}  // namespace
#include "fake_quorvane.moc"
