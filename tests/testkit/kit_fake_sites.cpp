#include "zuvo_test/fake_sites.h"

#include <QByteArray>
#include <QCryptographicHash>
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

void FakeGitHub::secondary_limit(const std::string& method, const std::string& prefix, int times, double retry_after_s,
                                 double reset_at, int status) {
    FakeReply r = sites_reply(status, {{"message", "You have exceeded a secondary rate limit and have been temporarily "
                                                   "blocked from content creation. Please retry your request again later."},
                                       {"documentation_url", "https://docs.github.com/rest/overview/rate-limits-for-the-rest-api"}});
    if (retry_after_s >= 0) {
        r.headers.push_back({"Retry-After", std::to_string(int(retry_after_s))});
    } else {
        r.headers.push_back({"x-ratelimit-remaining", "0"});
        r.headers.push_back({"x-ratelimit-reset", std::to_string((long long)reset_at)});
    }
    std::lock_guard<std::mutex> l(m_);
    limits_.push_back({method, prefix, times, r});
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
    for (auto it = limits_.begin(); it != limits_.end(); ++it) {
        if (it->method != r.method || r.path.rfind(it->prefix, 0) != 0) continue;
        const FakeReply reply = it->reply;
        if (it->times > 0 && --it->times == 0) limits_.erase(it);
        return reply;
    }
    FakeReply out = answer_locked(r);
    // The primary limit's headers, with requests left, ride on every other answer.
    out.headers.push_back({"x-ratelimit-limit", "5000"});
    out.headers.push_back({"x-ratelimit-remaining", "4990"});
    out.headers.push_back({"x-ratelimit-reset", "1900000000"});
    return out;
}

FakeReply FakeGitHub::answer_locked(const RecordedRequest& r) {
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

void FakeHosting::forget_requests() {
    server.clear();
    server.handle("/", [this](const RecordedRequest& r) { return answer(r); });
}

void FakeHosting::script(std::vector<std::string> states, std::vector<std::string> alias, std::string error) {
    std::lock_guard<std::mutex> l(m_);
    states_ = std::move(states);
    next_ = 0;
    alias_ = std::move(alias);
    error_ = std::move(error);
}

void FakeHosting::alias_late(int reads) {
    std::lock_guard<std::mutex> l(m_);
    alias_late_ = reads;
}

void FakeHosting::fail_next(const std::string& route, int status, int times, std::string retry_after) {
    std::lock_guard<std::mutex> l(m_);
    failing_.push_back({route, status, times, std::move(retry_after)});
}

void FakeHosting::team(const std::string& team_id) {
    std::lock_guard<std::mutex> l(m_);
    team_ = team_id;
}

void FakeHosting::refuse_git_source(bool refuse) {
    std::lock_guard<std::mutex> l(m_);
    refuse_git_ = refuse;
}

void FakeHosting::refuse_token(const std::string& token, int status) {
    std::lock_guard<std::mutex> l(m_);
    refused_tokens_[token] = status;
}

std::map<std::string, std::string> FakeHosting::uploads() const {
    std::lock_guard<std::mutex> l(m_);
    return uploads_;
}

Json FakeHosting::deployed_files() const {
    std::lock_guard<std::mutex> l(m_);
    return files_;
}

namespace {
FakeReply vercel_error(int status, const std::string& code, const std::string& message) {
    return sites_reply(status, {{"error", {{"code", code}, {"message", message}}}});
}

// The service's answers for a scripted failure, by status.
FakeReply scripted_failure(int status, const std::string& retry_after) {
    FakeReply r;
    if (status == 429) r = vercel_error(429, "rate_limited", "Rate limit exceeded");
    else if (status == 402) r = vercel_error(402, "payment_required", "You have reached the limit of deployments per day on your plan.");
    else if (status == 404) r = vercel_error(404, "not_found", "Project not found");
    else if (status >= 500) r = vercel_error(status, "internal_server_error", "An unexpected internal error occurred");
    else r = vercel_error(status, "bad_request", "Invalid request");
    if (!retry_after.empty()) r.headers.push_back({"Retry-After", retry_after});
    return r;
}

// The query's value of `name`; empty when absent.
std::string query_value(const RecordedRequest& r, const std::string& name) {
    const size_t q = r.target.find('?');
    if (q == std::string::npos) return std::string();
    std::string rest = r.target.substr(q + 1);
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t amp = rest.find('&', start);
        const std::string pair = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return std::string();
}

// A project name as the service takes it: at most 100 lowercase letters, digits, ".", "_" and
// "-", never "---".
bool valid_project_name(const std::string& n) {
    if (n.empty() || n.size() > 100 || n.find("---") != std::string::npos) return false;
    for (const char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')) return false;
    return true;
}
}  // namespace

FakeReply FakeHosting::answer(const RecordedRequest& r) {
    std::lock_guard<std::mutex> l(m_);
    const std::string auth = header(r, "Authorization");
    if (auth.empty()) return vercel_error(403, "forbidden", "The request is missing an authentication token");
    const std::string bearer = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : std::string();
    const auto refused = refused_tokens_.find(bearer);
    if (refused != refused_tokens_.end())
        return refused->second == 401 ? vercel_error(401, "unauthorized", "The token has expired. Create a new one.")
                                      : vercel_error(refused->second, "forbidden",
                                                     "You don't have permission to create a deployment for this scope.");
    if (bearer != token_) return vercel_error(403, "forbidden", "Not authorized");
    if (!team_.empty() && query_value(r, "teamId") != team_)
        return vercel_error(403, "forbidden", "The token belongs to a team: name it with teamId.");

    const std::string route = r.method == "POST" && r.path == "/v2/files"          ? "files"
                              : r.method == "POST" && r.path == "/v13/deployments" ? "create"
                              : r.method == "GET"                                  ? "state"
                                                                                   : "";
    for (auto it = failing_.begin(); it != failing_.end(); ++it) {
        if (it->route != route) continue;
        const FakeReply reply = scripted_failure(it->status, it->retry_after);
        if (it->times > 0 && --it->times == 0) failing_.erase(it);
        return reply;
    }

    if (r.method == "POST" && r.path == "/v2/files") {
        const std::string digest = header(r, "x-vercel-digest");
        if (digest.empty()) return vercel_error(400, "missing_digest", "Missing `x-vercel-digest` header");
        if (header(r, "Content-Length") != std::to_string(r.body.size()))
            return vercel_error(400, "invalid_content_length", "Content-Length does not match the body");
        const std::string sha =
            QCryptographicHash::hash(QByteArray::fromStdString(r.body), QCryptographicHash::Sha1).toHex().toStdString();
        if (sha != digest) return vercel_error(400, "invalid_digest", "The file's digest does not match its contents");
        uploads_[sha] = r.body;
        return sites_reply(200, Json::object());
    }
    if (r.method == "POST" && r.path == "/v13/deployments") return create(r);
    const std::string status_root = "/v13/deployments/";
    if (r.method == "GET" && r.path.rfind(status_root, 0) == 0) {
        if (made_ == 0 || r.path.substr(status_root.size()) != "dpl_" + std::to_string(made_))
            return vercel_error(404, "not_found", "The deployment could not be found.");
        const std::string state = states_.empty() ? "QUEUED" : states_[std::min(next_, states_.size() - 1)];
        ++next_;
        Json out = {{"id", "dpl_" + std::to_string(made_)}, {"name", name_}, {"url", deployment_host(name_)},
                    {"readyState", state}, {"target", "production"}, {"alias", Json::array()}, {"aliasAssigned", false}};
        if (state == "READY") {
            if (alias_late_ == 0) {
                out["alias"] = alias_;
                out["aliasAssigned"] = true;
            } else if (alias_late_ > 0) {
                --alias_late_;
            }
        }
        if (state == "ERROR") {
            out["errorCode"] = "BUILD_FAILED";
            out["errorMessage"] = error_;
        }
        return sites_reply(200, out);
    }
    return vercel_error(404, "not_found", "The requested path was not found");
}

FakeReply FakeHosting::create(const RecordedRequest& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string() || body["name"].get<std::string>().empty())
        return vercel_error(400, "bad_request", "Invalid request: missing required property `name`.");
    if (!valid_project_name(body["name"].get<std::string>()))
        return vercel_error(400, "bad_request",
                            "Invalid request: `name` must be at most 100 characters, lowercase letters, digits, '.', '_' "
                            "and '-', and cannot contain the sequence '---'.");
    if (body.contains("gitSource")) {
        const Json& g = body["gitSource"];
        if (!g.is_object() || g.value("type", "") != "github" || !g.contains("org") || !g.contains("repo"))
            return vercel_error(400, "bad_request", "Invalid request: `gitSource` should be a GitHub source.");
        if (refuse_git_)
            return vercel_error(400, "incorrect_git_source_info",
                                "Failed to link " + g.value("org", "") + "/" + g.value("repo", "") +
                                    ". Make sure there aren't any typos and that you have access to the repository "
                                    "if it's private.");
    } else if (body.contains("files") && body["files"].is_array() && !body["files"].empty()) {
        Json missing = Json::array();
        for (const Json& f : body["files"]) {
            const std::string sha = f.is_object() ? f.value("sha", "") : std::string();
            const auto it = uploads_.find(sha);
            if (!f.is_object() || !f.contains("file") || it == uploads_.end() || !f.contains("size") ||
                f["size"] != Json(it->second.size()))
                missing.push_back(sha);
        }
        if (!missing.empty())
            return sites_reply(400, {{"error", {{"code", "missing_files"}, {"message", "Missing files"}, {"missing", missing}}}});
        files_ = body["files"];
    } else {
        return vercel_error(400, "bad_request", "Invalid request: provide `gitSource` or `files`.");
    }
    ++made_;
    next_ = 0;
    name_ = body["name"].get<std::string>();
    return sites_reply(200, {{"id", "dpl_" + std::to_string(made_)}, {"name", name_}, {"url", deployment_host(name_)},
                             {"readyState", "QUEUED"}, {"target", body.value("target", Json())}, {"alias", Json::array()},
                             {"aliasAssigned", false}});
}

}  // namespace zuvo::test
