#pragma once
// What the website-builder manager takes from the components plugged into it: the settings,
// the local preview, the repository push, the hosting deploy and the deploy result dialog.
#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "schemist/model.h"
#include "sitehall_api.h"

namespace sitehall {

// The builder's settings, bound when the manager is built.
class Settings {
public:
    virtual ~Settings() = default;
    // {"ok": truth value, "missing": [key names]}; asked at the start of every command. A throw
    // reaches the caller of handle_command.
    virtual Json validate_keys() = 0;
    // The folder under which every project's folder is made.
    virtual QString projects_dir() = 0;
    // The projects record file.
    virtual QString db_path() = 0;
};

// The local preview server.
class Preview {
public:
    virtual ~Preview() = default;
    // Serves the folder and answers its address ("http://localhost:PORT"); starting a project
    // again replaces its old server. Does not wait for the server or the browser.
    virtual QString start_preview(const QString& project_dir, const QString& project_name) = 0;
};

// The repository push: the window's Repolink plus the single-file push.
class RepoPush : public Repolink {
public:
    // Puts one file (its bytes) into the repository with the commit message; true when stored.
    // May throw.
    virtual bool push_file(const QString& repo, const QString& path, const QByteArray& content, const QString& msg) = 0;
};

// Shows the modal deploy result dialog over `parent`; GUI thread only, returns when it is
// closed. Reached only when a dialog is due; empty when the dialog component is missing.
using ShowDeploySuccess = std::function<void(const Json& result, QWidget* parent)>;

// The manager's plugged-in parts. Settings, preview, push and hosting are required.
struct Parts {
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Preview> preview;
    std::unique_ptr<RepoPush> github;
    // Deploys a repository (both arguments the project name); answers "ok", the live address
    // as "vercel_url" (and "live_url"), and "error" on failure. May throw.
    std::unique_ptr<HostingDeploy> vercel;
    ShowDeploySuccess show_deploy_success;
    // The model seam of the planner, content and generator agents.
    schemist::Model model = schemist::fallback_model();
};

}  // namespace sitehall
