#include <QObject>
#include "fake_common.h"
#include "trevix_api.h"

namespace {
class Memory : public trevix::Memory {
public:
    void add_conversation(const QString&, const QString&, const QString&) override {}
    void add_note(const QString&, const QString&, const QStringList&) override { ++notes; }
    void save() override {}
    int notes = 0;
};
}
namespace {
class Fake : public QObject, public trevix::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TREVIX_MODULE_IID)
    Q_INTERFACES(trevix::Module)
public:
    void start() override { fake::start("trevix"); }

    zuvo::Json ADVANCED_FEATURES_TOOLS() override {
        return zuvo::Json::array({fake::decl("save_memory", "trevix"), fake::decl("shared", "trevix"), fake::decl("wa_send_file", "trevix")});
    }
    void dispatch_advanced_feature(const QString& name, const zuvo::Json&, QObject* context, zuvo::ToolDone done,
                                   zuvo::ToolFailed failed) override { fake::answer("trevix", name, context, done, failed); }
    void init_advanced_features(const QString&) override {}
    trevix::Memory* KESMARMemory() override { return &memory_; }
    // Counted where the tests can read it.
    void start_camera_check() override { setProperty("camera_checks", property("camera_checks").toInt() + 1); }
    Memory memory_;
};
}  // namespace
#include "fake_trevix.moc"
