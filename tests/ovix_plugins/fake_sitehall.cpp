#include <QObject>
#include "fake_common.h"
#include "sitehall_api.h"

namespace {
class Hall : public sitehall::Sitehall {
public:
    bool is_hexaloom_command(const QString& c) override { return c.startsWith(QStringLiteral("hexaloom")); }
    zuvo::Json handle_command(const QString&, QWidget*) override { return zuvo::Json::object({{"success", true}}); }
    sitehall::Repolink* _github() override { return nullptr; }
    sitehall::HostingDeploy* _vercel() override { return nullptr; }
};
}
namespace {
class Fake : public QObject, public sitehall::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SITEHALL_MODULE_IID)
    Q_INTERFACES(sitehall::Module)
public:
    void start() override { fake::start("sitehall"); }

    std::unique_ptr<sitehall::Sitehall> make_sitehall() override {
        if (fake::failing("sitehall-ctor")) throw std::runtime_error("builder constructor failed");
        return std::make_unique<Hall>();
    }
};
}  // namespace
#include "fake_sitehall.moc"
