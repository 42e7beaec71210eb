// The plugin the main module loads as "quenlo".
#include <QObject>
#include <atomic>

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
    // load stays alive, since its threads may still be running.
    void start() override { quick_.store(new Quick()); }

    std::optional<QString> handle_quick(const QString& text, Notify notify) override {
        Quick* q = quick_.load();
        return q ? q->handle_quick(text, std::move(notify)) : std::nullopt;
    }
    void start_background(Notify notify) override {
        if (Quick* q = quick_.load()) q->start_background(std::move(notify));
    }

private:
    std::atomic<Quick*> quick_{nullptr};
};

}  // namespace

}  // namespace quenlo

#include "plugin.moc"
