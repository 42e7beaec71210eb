#pragma once
#include "zuvo_test/print.h"
// Fakes of the website builder's peers on 127.0.0.1: a GitHub REST v3 subset (repositories and
// file contents, with a status per path) and the hosting service's deployments API (Vercel)
// with scripted states.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zuvo/json.h"
#include "zuvo_test/fake_http.h"

namespace zuvo::test {

class FakeGitHub {
public:
    explicit FakeGitHub(std::string user = "zuvo", std::string token = "gh-test-token");
    std::string base_url() const { return server.base_url(); }

    // A repository that exists already; a file in it with its version.
    void add_repo(const std::string& repo);
    void add_file(const std::string& repo, const std::string& path, const std::string& sha);
    // Answers every `method` request whose path starts with `prefix` with `reply` instead.
    void status(const std::string& method, const std::string& prefix, FakeReply reply);
    // The secondary rate limit: the next `times` (-1: every) `method` requests under `prefix`
    // answer `status` (403 or 429) with GitHub's message and "Retry-After: <retry_after_s>",
    // or, when that is negative, "x-ratelimit-remaining: 0" and "x-ratelimit-reset: <reset_at>"
    // (epoch seconds). Every other answer carries the primary limit's headers with requests left.
    void secondary_limit(const std::string& method, const std::string& prefix, int times, double retry_after_s,
                         double reset_at = 0, int status = 403);

    bool has_repo(const std::string& repo) const;
    // Decoded bytes of a stored file; empty when none.
    std::string file(const std::string& repo, const std::string& path) const;
    std::vector<RecordedRequest> requests() const { return server.requests(); }

    FakeHttpServer server;

private:
    FakeReply answer(const RecordedRequest& r);
    FakeReply answer_locked(const RecordedRequest& r);
    mutable std::mutex m_;
    std::string user_, token_;
    std::set<std::string> repos_;
    struct File {
        std::string sha, content;
    };
    std::map<std::string, File> files_;  // "repo/path"
    std::vector<std::pair<std::string, std::pair<std::string, FakeReply>>> overrides_;
    struct Limit {
        std::string method, prefix;
        int times;
        FakeReply reply;
    };
    std::vector<Limit> limits_;
    int next_sha_ = 1;
};

// Vercel's REST API as its reference describes it: POST /v13/deployments (a git source or
// uploaded files), POST /v2/files, GET /v13/deployments/{id} with "readyState", and errors
// as {"error": {"code", "message"}}.
class FakeHosting {
public:
    explicit FakeHosting(std::string token = "host-test-token");
    std::string base_url() const { return server.base_url(); }

    // The readyState answered by the state reads in turn, the last repeating (the creation
    // answers QUEUED); READY carries `alias` in this order (none: only the url) and
    // "aliasAssigned": true, ERROR `error` as its errorMessage.
    void script(std::vector<std::string> states, std::vector<std::string> alias = {"site.example.app"},
                std::string error = "Build failed");
    // The first `reads` READY answers come with an empty `alias` and "aliasAssigned": false, as
    // the service assigns the production aliases a little after the build is ready (-1: never).
    void alias_late(int reads);
    // The next `times` requests of `route` ("create", "files" or "state") answer `status` with
    // the service's error body (429 rate_limited, 5xx, 402 a plan limit, 404 not found), and
    // "Retry-After" when `retry_after` is not empty. A failed state read moves no state on.
    void fail_next(const std::string& route, int status, int times = 1, std::string retry_after = std::string());
    // The token is a team's: a call without "teamId=<team_id>" in its query is refused (403).
    void team(const std::string& team_id);
    // The GitHub integration cannot see any repository: every git source is refused (400).
    void refuse_git_source(bool refuse = true);
    // A token the service knows but refuses: 401 (expired) or 403 (lacks the scope).
    void refuse_token(const std::string& token, int status);

    // Uploaded files by digest; the files list of the last files deployment.
    std::map<std::string, std::string> uploads() const;
    Json deployed_files() const;
    // The deployment url the service gives ("<name>-dpl1.vercel.app").
    static std::string deployment_host(const std::string& name) { return name + "-dpl1.vercel.app"; }
    std::vector<RecordedRequest> requests() const { return server.requests(); }
    // Drops the recorded requests; the service's state stays.
    void forget_requests();

    FakeHttpServer server;

private:
    FakeReply answer(const RecordedRequest& r);
    FakeReply create(const RecordedRequest& r);
    mutable std::mutex m_;
    std::string token_;
    std::map<std::string, int> refused_tokens_;
    bool refuse_git_ = false;
    std::vector<std::string> states_{"READY"};
    size_t next_ = 0;
    std::vector<std::string> alias_{"site.example.app"};
    int alias_late_ = 0;
    struct Failing {
        std::string route;
        int status, times;
        std::string retry_after;
    };
    std::vector<Failing> failing_;
    std::string team_;
    std::string error_ = "Build failed", name_;
    std::map<std::string, std::string> uploads_;
    Json files_;
    int made_ = 0;
};

}  // namespace zuvo::test
