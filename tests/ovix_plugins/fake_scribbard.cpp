#include <QObject>
#include "fake_common.h"
#include "scribbard_api.h"
#include <QDialog>
namespace {
class Fake : public QObject, public scribbard::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SCRIBBARD_MODULE_IID)
    Q_INTERFACES(scribbard::Module)
public:
    void start() override { fake::start("scribbard"); }

    bool is_website_command(const QString& text) override { return text == QStringLiteral("coder trigger"); }
    QDialog* make_overlay(QWidget* parent) override { return new QDialog(parent); }
};
}  // namespace
#include "fake_scribbard.moc"
