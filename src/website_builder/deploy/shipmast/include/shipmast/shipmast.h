#pragma once
// Hosting deploy client over Vercel's REST API: creates a production deployment from the GitHub
// repository just pushed and waits until it is ready, failed or out of time.
//
// POST {hosting_api}/v13/deployments {"name", "target": "production", "gitSource": {"type":
// "github", "org", "repo", "ref": "main"}}. When the service refuses the git source (its GitHub
// integration cannot see the repository), the folder's files are uploaded one by one to
// POST /v2/files (raw bytes, "x-vercel-digest": SHA-1 hex) and a deployment naming them is
// created instead. Then GET /v13/deployments/{id} until "readyState" is READY, ERROR or
// CANCELED, and on until the production aliases are assigned: the link handed to visitors is a
// production alias, since Deployment Protection puts a login wall before the unique url.
// Every call carries `teamId` when one is set. 429 and 5xx answers are waited out.
#include <QString>
#include <functional>

#include "sitehall_api.h"
#include "zuvo/retry.h"

namespace shipmast {

using zuvo::Json;

struct Config {
    QString token;   // the service's access token; empty: every deploy fails before any request
    QString owner;   // the GitHub account that holds the pushed repositories (GITHUB_USERNAME)
    QString team_id; // acts for this team (query "teamId" on every call) when not empty
    QString base;    // "hosting_api" root; empty when refused (see base_error)
    QString base_error;
    double timeout_s = 30;    // per request
    double poll_s = 3;        // between two state reads
    // From the creation to a final state: a free (Hobby) plan builds one deployment at a time,
    // so a new one may wait QUEUED behind the builds its own pushes started.
    double deadline_s = 900;
    double alias_wait_s = 60;  // after READY, for the production aliases
    // 429 and 5xx on the creation and the uploads; a state read that fails is read again
    // until the deadline.
    zuvo::Backoff retry{4, 2, 60};
    // The folder pushed as `repo`, deployed file by file when the git source is refused; an
    // empty answer (or no function) leaves that road closed.
    std::function<QString(const QString& repo)> folder_of;
};

// The token and owner given, host from the "hosting_api" endpoint (plain http only on this
// machine).
Config config(const QString& token, const QString& owner, const QString& team_id = QString());

// A project name the service takes: lower-cased, other characters than letters, digits, ".",
// "_" and "-" made "-", runs of "-" folded into one, at most 100 characters.
QString project_name(const QString& name);

class Shipmast : public sitehall::HostingDeploy {
public:
    explicit Shipmast(Config config);
    // Blocks until the deployment is final or out of time. Ready: {"ok": true, "vercel_url",
    // "live_url"}, both "https://" + the production alias (`<project>.vercel.app` first); when
    // none came in time, the deployment's url and a "warning" that it may ask for a login.
    // Anything else {"ok": false, "error"} with the service's own message. Never throws.
    Json deploy_from_github(const QString& name, const QString& repo) override;

private:
    Json deploy(const QString& name, const QString& repo);
    Config c_;
};

}  // namespace shipmast
