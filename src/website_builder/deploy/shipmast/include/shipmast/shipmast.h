#pragma once
// Hosting deploy client: asks the hosting service to deploy a GitHub repository and waits for
// the deployment to be ready or to fail.
//
// The service's contract: POST {hosting_api}/v1/deployments with "Authorization: Bearer
// <token>" and {"project", "repository": {"owner", "name", "ref": "main"}} answers 201
// {"id", "state": "queued"}; GET {hosting_api}/v1/deployments/{id} answers the state
// ("queued", "building", "ready" with "url", or "error" with "error").
#include <QString>

#include "sitehall_api.h"

namespace shipmast {

using zuvo::Json;

struct Config {
    QString token;   // HOSTING_TOKEN; empty: every deploy fails before any request
    QString owner;   // the repository account (GITHUB_USERNAME)
    QString base;    // "hosting_api" root; empty when refused (see base_error)
    QString base_error;
    double timeout_s = 30;   // per request
    double poll_s = 3;       // between two state reads
    double deadline_s = 300; // the whole deploy
};

// The token and owner given, host from the "hosting_api" endpoint (plain http only on this
// machine).
Config config(const QString& token, const QString& owner);

class Shipmast : public sitehall::HostingDeploy {
public:
    explicit Shipmast(Config config);
    // Blocks until the deployment is ready, failed or out of time. Ready: {"ok": true,
    // "vercel_url": url, "live_url": url}; anything else {"ok": false, "error"}. Never throws.
    Json deploy_from_github(const QString& name, const QString& repo) override;

private:
    Json deploy(const QString& name, const QString& repo);
    Config c_;
};

}  // namespace shipmast
