#pragma once
// Website-builder manager: checks the settings, plans the command and runs one of five
// pipelines (create, update, preview, deploy only, status); always answers one result map.
#include <QString>
#include <QWidget>

#include "buildwright/buildwright.h"
#include "schemist/schemist.h"
#include "sitehall/seams.h"
#include "sitekeeper/sitekeeper.h"
#include "sitevault/sitevault.h"
#include "wordmere/wordmere.h"

namespace sitehall {

class Manager : public Sitehall {
public:
    // Throws std::invalid_argument when a required part is missing.
    explicit Manager(Parts parts);

    bool is_hexaloom_command(const QString& command) override;
    // Blocks for the whole command; with a parent the dialog of a create, update or deploy is
    // shown over it on its thread while this call waits. Only the settings check may throw.
    Json handle_command(const QString& command, QWidget* parent_widget = nullptr) override;
    void show_result_dialog(const Json& result, QWidget* parent) override;
    RepoPush* _github() override { return github_.get(); }
    HostingDeploy* _vercel() override { return vercel_.get(); }

    // Runs the pipeline of the plan's action (exact match; anything else creates).
    Json _route(const Json& plan, QWidget* parent = nullptr);
    Json _create_and_deploy(const Json& plan, QWidget* parent = nullptr);
    Json _update_and_redeploy(const Json& plan, QWidget* parent = nullptr);
    Json _open_preview(const QString& pname);
    Json _deploy_only(const QString& pname, QWidget* parent = nullptr);
    Json _get_status(const QString& pname);
    void _show_popup(const Json& result, QWidget* parent = nullptr);
    // Logs "[Hexaloom] ❌ msg" and answers the error result.
    static Json _err(const QString& msg);

    // Members in construction order: the plugged-in settings first, since the folders and the
    // records are bound from them.
private:
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Preview> preview_;
    ShowDeploySuccess dialog_;

public:
    schemist::Schemist _planner;
    wordmere::Wordmere _content;
    buildwright::Buildwright _generator;
    sitekeeper::Sitekeeper _pm;

private:
    std::unique_ptr<RepoPush> github_;
    std::unique_ptr<HostingDeploy> vercel_;

public:
    sitevault::Sitevault _db;
};

// A result that gets the deploy result dialog: a live or repository address, no status answer.
bool wants_dialog(const Json& result);

}  // namespace sitehall
