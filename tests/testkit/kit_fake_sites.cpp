#include "zuvo_test/fake_sites.h"

#include <QByteArray>
#include <algorithm>

#include "zuvo/json.h"

namespace zuvo::test {
namespace {

FakeReply sites_reply(int status, const Json& body) {
    FakeReply r;
    r.status = status;
    r.body = body.dump();
    return r;
}

std::string header(const RecordedRequest& r, const std::string& name) {
    for (const auto& h : r.headers)
        if (QByteArray::fromStdString(h.first).toLower() == QByteArray::fromStdString(name).toLower()) return h.second;
    return std::string();
}

}  // namespace

FakeGitHub::FakeGitHub(std::string user, std::string token) : user_(std::move(user)), token_(std::move(token)) {
    server.handle("/", [this](const RecordedRequest& r) { return answer(r); });
}

void FakeGitHub::add_repo(const std::string& repo) {
    std::lock_guard<std::mutex> l(m_);
    repos_.insert(repo);
}

void FakeGitHub::add_file(const std::string& repo, const std::string& path, const std::string& sha) {
    std::lock_guard<std::mutex> l(m_);
    files_[repo + "/" + path] = File{sha, "old"};
}

void FakeGitHub::status(const std::string& method, const std::string& prefix, FakeReply reply) {
    std::lock_guard<std::mutex> l(m_);
    overrides_.push_back({method, {prefix, reply}});
}

bool FakeGitHub::has_repo(const std::string& repo) const {
    std::lock_guard<std::mutex> l(m_);
    return repos_.count(repo) > 0;
}

std::string FakeGitHub::file(const std::string& repo, const std::string& path) const {
    std::lock_guard<std::mutex> l(m_);
    auto it = files_.find(repo + "/" + path);
    return it == files_.end() ? std::string() : it->second.content;
}

FakeReply FakeGitHub::answer(const RecordedRequest& r) {
    std::lock_guard<std::mutex> l(m_);
    for (const auto& o : overrides_)
        if (o.first == r.method && r.path.rfind(o.second.first, 0) == 0) return o.second.second;
    if (header(r, "Authorization") != "token " + token_) return sites_reply(401, {{"message", "Bad credentials"}});

    if (r.method == "POST" && r.path == "/user/repos") {
        const Json body = Json::parse(r.body, nullptr, false);
        const std::string name = body.is_object() ? body.value("name", std::string()) : std::string();
        if (name.empty() || repos_.count(name))
            return sites_reply(422, {{"message", "Repository creation failed."},
                                    {"errors", Json::array({{{"field", "name"}, {"message", "name already exists on this account"}}})}});
        repos_.insert(name);
        return sites_reply(201, {{"name", name}, {"html_url", "https://github.com/" + user_ + "/" + name}});
    }
    const std::string root = "/repos/" + user_ + "/";
    if (r.path.rfind(root, 0) != 0) return sites_reply(404, {{"message", "Not Found"}});
    const std::string rest = r.path.substr(root.size());
    const size_t slash = rest.find('/');
    const std::string repo = rest.substr(0, slash);
    if (!repos_.count(repo)) return sites_reply(404, {{"message", "Not Found"}});
    if (slash == std::string::npos) {
        if (r.method == "GET") return sites_reply(200, {{"name", repo}});
        return sites_reply(405, {{"message", "Method Not Allowed"}});
    }
    const std::string contents = "/contents/";
    if (rest.compare(slash, contents.size(), contents) != 0) return sites_reply(404, {{"message", "Not Found"}});
    const std::string path = rest.substr(slash + contents.size());
    const std::string key = repo + "/" + path;
    auto it = files_.find(key);
    if (r.method == "GET") {
        if (it == files_.end()) return sites_reply(404, {{"message", "Not Found"}});
        return sites_reply(200, {{"path", path}, {"sha", it->second.sha}});
    }
    if (r.method == "PUT") {
        const Json body = Json::parse(r.body, nullptr, false);
        if (!body.is_object() || !body.contains("content")) return sites_reply(422, {{"message", "Invalid request."}});
        const std::string sha = body.value("sha", std::string());
        if (it != files_.end() && sha != it->second.sha)
            return sites_reply(409, {{"message", "does not match " + it->second.sha}});
        if (it == files_.end() && !sha.empty()) return sites_reply(409, {{"message", "sha for a missing file"}});
        const bool created = it == files_.end();
        File f;
        f.sha = "sha" + std::to_string(next_sha_++);
        f.content = QByteArray::fromBase64(QByteArray::fromStdString(body["content"].get<std::string>())).toStdString();
        files_[key] = f;
        return sites_reply(created ? 201 : 200, {{"content", {{"path", path}, {"sha", f.sha}}}});
    }
    return sites_reply(405, {{"message", "Method Not Allowed"}});
}

FakeHosting::FakeHosting(std::string token) : token_(std::move(token)) {
    server.handle("/", [this](const RecordedRequest& r) { return answer(r); });
}

void FakeHosting::script(std::vector<std::string> states, std::string url, std::string error) {
    std::lock_guard<std::mutex> l(m_);
    states_ = std::move(states);
    next_ = 0;
    url_ = std::move(url);
    error_ = std::move(error);
}

FakeReply FakeHosting::answer(const RecordedRequest& r) {
    std::lock_guard<std::mutex> l(m_);
    if (header(r, "Authorization") != "Bearer " + token_) return sites_reply(401, {{"error", "invalid token"}});
    if (r.method == "POST" && r.path == "/v1/deployments") {
        const Json body = Json::parse(r.body, nullptr, false);
        if (!body.is_object() || !body.contains("repository")) return sites_reply(400, {{"error", "bad request"}});
        return sites_reply(201, {{"id", "dep_1"}, {"state", "queued"}});
    }
    if (r.method == "GET" && r.path == "/v1/deployments/dep_1") {
        const std::string state = states_.empty() ? "queued" : states_[std::min(next_, states_.size() - 1)];
        ++next_;
        Json out = {{"id", "dep_1"}, {"state", state}};
        if (state == "ready") out["url"] = url_;
        if (state == "error") out["error"] = error_;
        return sites_reply(200, out);
    }
    return sites_reply(404, {{"error", "not found"}});
}

}  // namespace zuvo::test
