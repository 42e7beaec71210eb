// The plugin the main module loads as "quenlo".
#include <QObject>
#include <memory>

#include "quenlo.h"
#include "quenlo_api.h"

namespace quenlo {

namespace {

class QuenloPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENLO_MODULE_IID)
    Q_INTERFACES(quenlo::Module)
public:
    // The module's load: data folder and route table, no thread. A Quick made by an earlier
    // load is released: it ends (its threads stopped and waited for) once no call still uses it.
    void start() override { std::atomic_store(&quick_, std::make_shared<Quick>()); }

    std::optional<QString> handle_quick(const QString& text, Notify notify) override {
        const std::shared_ptr<Quick> q = std::atomic_load(&quick_);
        return q ? q->handle_quick(text, std::move(notify)) : std::nullopt;
    }
    void start_background(Notify notify) override {
        if (const std::shared_ptr<Quick> q = std::atomic_load(&quick_)) q->start_background(std::move(notify));
    }

private:
    std::shared_ptr<Quick> quick_;  // read and replaced whole (atomic_load / atomic_store)
};

}  // namespace

}  // namespace quenlo

#include "plugin.moc"
