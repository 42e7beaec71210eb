// The real environment of plain mode: the modules folder, the main module and Qt's boxes.
#include <QApplication>
#include <QMessageBox>
#include <QPluginLoader>

#include "live/gemini_worker.h"
#include "plainstart/controller.h"
#include "skelda/api_key_dialog.h"
#include "skelda/theme.h"
#include "startup/keys.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "tuneset/tuneset.h"
#include "window/window.h"
#include "zuvo/log.h"

namespace plainstart {

namespace {

class SkeldaKeyDialog : public KeyDialog {
public:
    bool exec_accepted() override { return d_.exec() == QDialog::Accepted; }
    QString get_api_key() override { return d_.get_api_key(); }

private:
    skelda::ApiKeySetupDialog d_{nullptr, QString()};
};

// Loads a plugin file by name; throws with the loader's error.
void load_file(const QString& dir, const QString& name) {
    QString error;
    if (!ovix::open_plugin_root(name, &error, dir)) throw std::runtime_error(error.toStdString());
}

}  // namespace

void _preload(const QString& modules_dir) {
    try {
        for (const char* name : {"sitehall", "glimmet", "panecast", "scribbard"}) load_file(modules_dir, QLatin1String(name));
        zuvo::log_line(QStringLiteral("[ZUVO DIMOX]"), QStringLiteral("All modules loaded OK"));
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[NEW MODULES]"), QStringLiteral("Load warning: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    }
    // The main module's other deliverables: their files load here, off the user-interface
    // thread; their objects are made on that thread when the launch binds the main module.
    try {
        for (const char* name : {"quenlo", "rimshine", "bobbinet", "sentrel", "trevix", "tools", "prompt", "dernwick",
                                 "quorvane", "pelloway", "holtern", "dawnsheet"}) {
            QString error;
            ovix::open_plugin_root(QLatin1String(name), &error, modules_dir);
        }
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("preload ovix: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    }
}

Env real_env(wakerun::Module* autostart) {
    Env e;
    e.autostart = autostart;
    e.preload = [dir = ovix::default_modules_dir()] { _preload(dir); };
    e.bind_ovix = [] {
        static bool wired = false;
        ovix::Modules& m = ovix::mod();
        if (!wired) {
            ovix::wire_live_session(m);
            wired = true;
        }
        Ovix o;
        o.KESMARWindow = [](const QString& key, std::function<void(QObject*)> each_worker) -> QWidget* {
            std::optional<QString> k;
            if (!key.isEmpty()) k = key;
            return new ovix::OVIXWindow(k, nullptr, {}, [each_worker](ovix::GeminiWorker& w) { each_worker(&w); });
        };
        o._load_api_key = [] { return ovix::_load_api_key(); };
        o._save_config = [](const QString& k) { ovix::_save_config(k); };
        o.ApiKeySetupDialog = [] { return std::unique_ptr<KeyDialog>(new SkeldaKeyDialog()); };
        return o;
    };
    e.critical = [](const QString& title, const QString& text) { QMessageBox::critical(nullptr, title, text); };
    return e;
}

}  // namespace plainstart
