#include "sitehall/parts.h"

#include "codeglass/codeglass.h"
#include "glanceport/ops.h"
#include "zuvo/library_beside.h"
#include "zuvo/log.h"
#include "repolink/repolink.h"
#include "shipmast/shipmast.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace sitehall {
namespace {

// The settings with their tokens read from the credential store when a part first needs them
// (a build, a push, a deploy), not when the assistant starts.
class Tokens {
public:
    // `read`: the values hold the store's tokens already.
    Tokens(setwell::Values v, bool read) : v_(std::move(v)), read_(read) {}
    const setwell::Values& values() {
        std::call_once(once_, [this] {
            if (!read_) setwell::read_tokens(v_);
        });
        return v_;
    }

private:
    setwell::Values v_;
    const bool read_;
    std::once_flag once_;
};

class SetwellSettings : public Settings {
public:
    SetwellSettings(std::shared_ptr<Tokens> t, setwell::Values v) : t_(std::move(t)), v_(std::move(v)) {}
    Json validate_keys() override { return setwell::validate_keys(t_->values()); }
    QString projects_dir() override { return v_.PROJECTS_DIR; }
    QString db_path() override { return v_.DB_PATH; }

private:
    std::shared_ptr<Tokens> t_;
    setwell::Values v_;
};

// The preview server's library (cpp-httplib, OpenSSL) is opened on the first preview; each
// preview is given this builder's port range.
class GlancePreview : public Preview {
public:
    GlancePreview(int port_start, int port_end) : start_(port_start), end_(port_end) {}
    QString start_preview(const QString& project_dir, const QString& project_name) override {
        const glanceport::Ops* ops = nullptr;
        try {
            ops = &zuvo::library_ops_in<glanceport::Ops>(zuvo::libraries_folder(), QStringLiteral("libglanceport"),
                                                         "glanceport_ops", glanceport::OPS_VERSION);
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[Preview]"), QStringLiteral("preview server not available: ") +
                                                            QString::fromUtf8(e.what()));
            return QString();
        }
        ops->set_port_range(start_, end_);
        return ops->start_preview(project_dir, project_name);
    }

private:
    const int start_, end_;
};

// The folder last pushed under each repository name: the hosting deploy that follows a push
// deploys its files when the service cannot see the repository.
class PushedFolders {
public:
    void note(const QString& repo, const QString& folder) {
        std::lock_guard<std::mutex> l(m_);
        folders_[repo] = folder;
    }
    QString folder(const QString& repo) const {
        std::lock_guard<std::mutex> l(m_);
        const auto it = folders_.find(repo);
        return it == folders_.end() ? QString() : it->second;
    }

private:
    mutable std::mutex m_;
    std::map<QString, QString> folders_;
};

class RepoAdapter : public RepoPush {
public:
    RepoAdapter(std::shared_ptr<Tokens> t, std::shared_ptr<PushedFolders> pushed)
        : t_(std::move(t)), pushed_(std::move(pushed)) {}
    Json push_project(const QString& repo, const QString& project_dir) override {
        pushed_->note(repo, project_dir);
        return r().push_project(repo, project_dir);
    }
    bool push_file(const QString& repo, const QString& path, const QByteArray& content, const QString& msg) override {
        return r().push_file(repo, path, content, msg);
    }

private:
    repolink::Repolink& r() {
        std::call_once(made_, [this] {
            const setwell::Values& v = t_->values();
            r_.emplace(repolink::config(v.GITHUB_TOKEN, v.GITHUB_USERNAME, v.HTTP_TIMEOUT));
        });
        return *r_;
    }
    std::shared_ptr<Tokens> t_;
    std::shared_ptr<PushedFolders> pushed_;
    std::once_flag made_;
    std::optional<repolink::Repolink> r_;
};

class Hosting : public HostingDeploy {
public:
    Hosting(std::shared_ptr<Tokens> t, std::shared_ptr<PushedFolders> pushed)
        : t_(std::move(t)), pushed_(std::move(pushed)) {}
    Json deploy_from_github(const QString& name, const QString& repo) override {
        std::call_once(made_, [this] {
            const setwell::Values& v = t_->values();
            shipmast::Config hosting = shipmast::config(v.HOSTING_TOKEN, v.GITHUB_USERNAME, v.HOSTING_TEAM_ID);
            hosting.timeout_s = v.HTTP_TIMEOUT;
            hosting.poll_s = v.DEPLOY_POLL;
            hosting.deadline_s = v.DEPLOY_TIMEOUT;
            hosting.alias_wait_s = v.ALIAS_WAIT;
            hosting.folder_of = [pushed = pushed_](const QString& repo) { return pushed->folder(repo); };
            s_.emplace(hosting);
        });
        return s_->deploy_from_github(name, repo);
    }

private:
    std::shared_ptr<Tokens> t_;
    std::shared_ptr<PushedFolders> pushed_;
    std::once_flag made_;
    std::optional<shipmast::Shipmast> s_;
};

Parts parts_over(std::shared_ptr<Tokens> tokens, const setwell::Values& values) {
    Parts parts;
    parts.settings = std::make_unique<SetwellSettings>(tokens, values);
    parts.preview = std::make_unique<GlancePreview>(values.PREVIEW_PORT_START, values.PREVIEW_PORT_END);
    auto pushed = std::make_shared<PushedFolders>();
    parts.github = std::make_unique<RepoAdapter>(tokens, pushed);
    parts.vercel = std::make_unique<Hosting>(tokens, pushed);
    parts.show_deploy_success = [](const Json& result, QWidget* parent) { codeglass::show_deploy_success(result, parent); };
    return parts;
}

}  // namespace

Parts real_parts(const setwell::Values& values) {
    return parts_over(std::make_shared<Tokens>(values, true), values);
}

std::unique_ptr<Manager> make_manager() {
    const setwell::Values values = setwell::load_without_tokens();
    return std::make_unique<Manager>(parts_over(std::make_shared<Tokens>(values, false), values));
}

}  // namespace sitehall
