#include "sitehall/parts.h"

#include "codeglass/codeglass.h"
#include "glanceport/glanceport.h"
#include "repolink/repolink.h"
#include "shipmast/shipmast.h"

namespace sitehall {
namespace {

class SetwellSettings : public Settings {
public:
    explicit SetwellSettings(setwell::Values v) : v_(std::move(v)) {}
    Json validate_keys() override { return setwell::validate_keys(v_); }
    QString projects_dir() override { return v_.PROJECTS_DIR; }
    QString db_path() override { return v_.DB_PATH; }

private:
    setwell::Values v_;
};

class GlancePreview : public Preview {
public:
    QString start_preview(const QString& project_dir, const QString& project_name) override {
        return glanceport::start_preview(project_dir, project_name);
    }
};

class RepoAdapter : public RepoPush {
public:
    explicit RepoAdapter(repolink::Config c) : r_(std::move(c)) {}
    Json push_project(const QString& repo, const QString& project_dir) override { return r_.push_project(repo, project_dir); }
    bool push_file(const QString& repo, const QString& path, const QByteArray& content, const QString& msg) override {
        return r_.push_file(repo, path, content, msg);
    }

private:
    repolink::Repolink r_;
};

}  // namespace

Parts real_parts(const setwell::Values& values) {
    glanceport::set_port_range(values.PREVIEW_PORT_START, values.PREVIEW_PORT_END);
    Parts parts;
    parts.settings = std::make_unique<SetwellSettings>(values);
    parts.preview = std::make_unique<GlancePreview>();
    parts.github = std::make_unique<RepoAdapter>(repolink::config(values.GITHUB_TOKEN, values.GITHUB_USERNAME, values.HTTP_TIMEOUT));
    shipmast::Config hosting = shipmast::config(values.HOSTING_TOKEN, values.GITHUB_USERNAME);
    hosting.timeout_s = values.HTTP_TIMEOUT;
    hosting.poll_s = values.DEPLOY_POLL;
    hosting.deadline_s = values.DEPLOY_TIMEOUT;
    parts.vercel = std::make_unique<shipmast::Shipmast>(hosting);
    parts.show_deploy_success = [](const Json& result, QWidget* parent) { codeglass::show_deploy_success(result, parent); };
    return parts;
}

std::unique_ptr<Manager> make_manager() { return std::make_unique<Manager>(real_parts(setwell::load())); }

}  // namespace sitehall
