#pragma once
// Website builder manager (website_builder.sitehall): what the main module and the main window
// use of it.
#include <QString>
#include <QWidget>
#include <memory>

#include "zuvo/json.h"
#include "zuvo_module.h"

namespace sitehall {

using zuvo::Json;

class Repolink {
public:
    virtual ~Repolink() = default;
    // {"ok", "github_url", "pushed", "failed"} or {"ok": false, "error"}.
    virtual Json push_project(const QString& repo, const QString& project_dir) = 0;
};

class HostingDeploy {
public:
    virtual ~HostingDeploy() = default;
    // A map of which callers read "ok", "live_url" and "error"; may throw.
    virtual Json deploy_from_github(const QString& name, const QString& repo) = 0;
};

class Sitehall {
public:
    virtual ~Sitehall() = default;
    virtual bool is_hexaloom_command(const QString& command) = 0;
    // Blocks for the whole job; always returns {"success", "message", "project_name",
    // "preview_url", "github_url", "live_url"}. With a parent it shows the result dialog of a
    // create, update or deploy over it; without one (a call from another thread) it shows none.
    virtual Json handle_command(const QString& command, QWidget* parent_widget = nullptr) = 0;
    // The result dialog for a map that handle_command returned, over `parent`; GUI thread only.
    // Does nothing for results that have no dialog.
    virtual void show_result_dialog(const Json& result, QWidget* parent) { (void)result; (void)parent; }
    virtual Repolink* _github() = 0;
    virtual HostingDeploy* _vercel() = 0;
};

class Module : public zuvo::ModulePlugin {
public:
    // Builds the one manager; a throw is a start-up failure of the builder.
    virtual std::unique_ptr<Sitehall> make_sitehall() = 0;
};

}  // namespace sitehall

#define SITEHALL_MODULE_IID "zuvo.sitehall.Module/2"
Q_DECLARE_INTERFACE(sitehall::Module, SITEHALL_MODULE_IID)
