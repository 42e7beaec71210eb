#include <QObject>
#include "fake_common.h"
#include "prompt_api.h"

namespace {
class Fake : public QObject, public prompt::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PROMPT_MODULE_IID)
    Q_INTERFACES(prompt::Module)
public:
    void start() override { fake::start("prompt"); }

    QString ovix_PROMPT() override { return QStringLiteral("I am OVIX, once KESMAR, warm and kind; Ovix stays."); }
};
}  // namespace
#include "fake_prompt.moc"
