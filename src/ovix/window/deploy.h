#pragma once
// Deploy jobs: a finished site folder is pushed to a repository and deployed to the hosting
// service on a short-lived thread; the outcome comes back as a posted HexaloomEvent.
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "window/window_host.h"

namespace ovix {

class Handoff;

class DeployJobs : public QObject {
    Q_OBJECT
public:
    DeployJobs(WindowHost& host, Modules& mods, Handoff& handoff, QObject* parent);

    // The one repository-name rule (zuvo::valid_repo_name).
    static bool valid_repo_name(const QString& name);
    // Copies what a deploy publishes of `folder` into the existing folder `target`: every file
    // at every level except hidden ones (the site record among them) and the agent's work
    // folder; symbolic links are never followed. False with a reason in *error.
    static bool stage_site(const QString& folder, const QString& target, QString* error = nullptr);

    // The coding agent's output folder and its sub-folders before the overlay's job.
    std::optional<QString> _zuvo_coder_output_dir;
    QSet<QString> _zuvo_coder_pre_dirs;
    // Records both just before an overlay job writes into `output_dir`.
    void _note_zuvo_coder_job(const QString& output_dir);

public slots:
    void _deploy_dir(const QString& project_dir, const QString& repo_name, bool auto_ = false);
    // The page bus's deploy_site(folder): a deploy by hand under the folder's own name.
    void on_deploy_site(const QString& folder);
    void _on_zuvo_coder_done(const QString& summary);
    void _on_zuvo_coder_error(const QString& msg);
    void _auto_deploy_zuvo_coder_output();

private:
    WindowHost& host_;
    Modules& mods_;
    Handoff& handoff_;
};

}  // namespace ovix
