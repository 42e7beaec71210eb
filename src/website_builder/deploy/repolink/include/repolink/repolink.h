#pragma once
// GitHub REST v3 client of the website builder: makes sure a repository named after a project
// exists under the account and puts every file of a folder into it, one commit per file.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sitehall_api.h"
#include "zuvo/retry.h"

namespace repolink {

using zuvo::Json;

struct Config {
    QString token;     // may be empty: every push then answers the missing-settings error
    QString username;  // the account that owns the repositories
    QString base;      // API root without a trailing "/"; empty when refused (see base_error)
    QString base_error;
    QString web_root;  // web root ending in "/"
    double timeout_s = 30;
    // GitHub's secondary rate limit (403 or 429 with Retry-After or x-ratelimit-reset): the
    // request is sent again after the wait it names, up to `retries` times, when the wait fits.
    zuvo::Backoff limit{3, 60, 120};
};

// The account and token given, hosts from the "github_api" and "github_web" endpoints; a plain
// http API host is refused unless it is on this machine.
Config config(const QString& token, const QString& username, double timeout_s = 30);

class Repolink : public sitehall::Repolink {
public:
    explicit Repolink(Config config);

    // GET of the repository: exactly 200 means it exists. Network failures throw.
    bool repo_exists(const QString& repo);
    // {"ok": true, "url"} on 201, else {"ok": false, "error": first 200 characters of the body}.
    // Network failures throw.
    Json create_repo(const QString& repo, const QString& desc = QString());
    // The file's current version on 200 (its "sha"), else nothing. Throws on a network failure
    // or a 200 answer that is no JSON object.
    std::optional<QString> _sha(const QString& repo, const QString& path);
    // Stores the bytes (text as UTF-8) with the commit message; true on 200 or 201. Throws on
    // a network failure.
    bool push_file(const QString& repo, const QString& path, const QByteArray& content, const QString& msg);
    bool push_file(const QString& repo, const QString& path, const QString& content, const QString& msg);
    // {"ok", "github_url", "pushed", "failed"}, or {"ok": false, "error"} before any push. "ok"
    // only when every file was written; else "error" names the files that were not. A failure
    // of the existence check or the creation throws.
    Json push_project(const QString& repo, const QString& project_dir) override;

    // The repository's web address.
    QString web_url(const QString& repo) const;

    // Sent with every request: Authorization, Accept, Content-Type.
    const std::vector<std::pair<std::string, std::string>> _h;

private:
    zuvo::HttpResponse send(const char* method, const std::string& url, const std::string& body = std::string());
    std::string repo_url(const QString& repo) const;
    std::string file_url(const QString& repo, const QString& path) const;
    Config c_;
};

}  // namespace repolink
