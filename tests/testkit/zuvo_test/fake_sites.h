#pragma once
#include "zuvo_test/print.h"
// Fakes of the website builder's peers on 127.0.0.1: a GitHub REST v3 subset (repositories and
// file contents, with a status per path) and the hosting service's deployments API with
// scripted states.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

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

    bool has_repo(const std::string& repo) const;
    // Decoded bytes of a stored file; empty when none.
    std::string file(const std::string& repo, const std::string& path) const;
    std::vector<RecordedRequest> requests() const { return server.requests(); }

    FakeHttpServer server;

private:
    FakeReply answer(const RecordedRequest& r);
    mutable std::mutex m_;
    std::string user_, token_;
    std::set<std::string> repos_;
    struct File {
        std::string sha, content;
    };
    std::map<std::string, File> files_;  // "repo/path"
    std::vector<std::pair<std::string, std::pair<std::string, FakeReply>>> overrides_;
    int next_sha_ = 1;
};

class FakeHosting {
public:
    explicit FakeHosting(std::string token = "host-test-token");
    std::string base_url() const { return server.base_url(); }

    // States answered by the state reads in turn, the last repeating ("queued" comes with the
    // creation); a "ready" answer carries `url`, an "error" one `error`.
    void script(std::vector<std::string> states, std::string url = "https://site.example.app",
                std::string error = "Build failed");
    std::vector<RecordedRequest> requests() const { return server.requests(); }

    FakeHttpServer server;

private:
    FakeReply answer(const RecordedRequest& r);
    mutable std::mutex m_;
    std::string token_;
    std::vector<std::string> states_{"ready"};
    size_t next_ = 0;
    std::string url_ = "https://site.example.app", error_ = "Build failed";
};

}  // namespace zuvo::test
