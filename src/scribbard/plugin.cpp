// The plugin the main module loads as "scribbard": a thin face over the linked bridge library,
// so the runner, its seams and its state are the same whichever way they are reached.
#include <QObject>

#include "scribbard/overlay.h"
#include "scribbard/website.h"
#include "scribbard_api.h"

namespace scribbard {

namespace {

class ScribbardPlugin : public QObject, public Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SCRIBBARD_MODULE_IID)
    Q_INTERFACES(scribbard::Module)
public:
    bool is_website_command(const QString& text) override { return scribbard::is_website_command(text); }
    QDialog* make_overlay(QWidget* parent) override { return new ZuvoCoderOverlay(parent); }
};

}  // namespace

}  // namespace scribbard

#include "plugin.moc"
