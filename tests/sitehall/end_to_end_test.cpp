// The manager over its real parts: the preview server, the repository push to a fake GitHub,
// the deploy on a fake hosting service, with a scripted model.
#include <QCryptographicHash>
#include <QDesktopServices>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include "glanceport/glanceport.h"
#include "sitehall/parts.h"
#include "startup/modules.h"
#include "zuvo/files.h"
#include "zuvo/http.h"
#include "zuvo/text.h"
#include "zuvo_test/fake_model.h"
#include "zuvo_test/fake_sites.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using sitehall::Json;

namespace {

// Takes the addresses the preview would open in the browser.
class Opener : public QObject {
    Q_OBJECT
public:
    Opener() { QDesktopServices::setUrlHandler("http", this, "open"); }
    ~Opener() override { QDesktopServices::unsetUrlHandler("http"); }
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

class EndToEnd : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        qputenv("ZUVO_ENDPOINT_GITHUB_API", QByteArray::fromStdString(gh.base_url()));
        qputenv("ZUVO_ENDPOINT_GITHUB_WEB", "https://github.com");
        qputenv("ZUVO_ENDPOINT_HOSTING_API", QByteArray::fromStdString(host.base_url()));
        values.GITHUB_TOKEN = "gh-e2e-token";
        values.GITHUB_USERNAME = "zuvo";
        values.HOSTING_TOKEN = "host-e2e-token";
        values.PROJECTS_DIR = home().file("Sites");
        values.DB_PATH = home().file("projects.json");
        values.HTTP_TIMEOUT = 5;
        values.DEPLOY_POLL = 0.02;
        values.DEPLOY_TIMEOUT = 5;
        values.PREVIEW_PORT_START = 30000 + (::getpid() % 500) * 40;
        values.PREVIEW_PORT_END = values.PREVIEW_PORT_START + 40;
        model.reply([](const QString& prompt) -> QString {
            if (prompt.startsWith("\nYou are a website planner AI"))
                return R"({"project_name": "chai-site", "title": "Chai Site", "theme": "dark", "action": "create"})";
            if (prompt.startsWith("\nYou are a professional copywriter")) return R"({"hero": {"heading": "Chai"}})";
            return "<!DOCTYPE html><h1>Chai</h1>";
        });
        sitehall::Parts parts = sitehall::real_parts(values);
        parts.model = model.seam();
        hall = std::make_unique<sitehall::Manager>(std::move(parts));
    }
    void TearDown() override {
        if (glanceport::preview_port("chai-site")) {
            EXPECT_TRUE(zuvo::test::wait_until([&] { return !opener.opened.isEmpty(); }, 3000)) << "the preview opens the browser";
        }
        glanceport::stop_preview("chai-site");
        glanceport::set_port_range(8000, 8100);
        hall.reset();
        for (const char* v : {"ZUVO_ENDPOINT_GITHUB_API", "ZUVO_ENDPOINT_GITHUB_WEB", "ZUVO_ENDPOINT_HOSTING_API"}) qunsetenv(v);
        HomeTest::TearDown();
    }

    Opener opener;
    zuvo::test::FakeGitHub gh{"zuvo", "gh-e2e-token"};
    zuvo::test::FakeHosting host{"host-e2e-token"};
    zuvo::test::ScriptedModel model;
    setwell::Values values;
    std::unique_ptr<sitehall::Manager> hall;
};

TEST_F(EndToEnd, CreatePreviewsPushesDeploysAndRecords) {
    host.script({"QUEUED", "BUILDING", "READY"}, {"chai-site.example.app"});
    const Json r = hall->handle_command("create a website for my chai stall");
    ASSERT_EQ(r["success"], true) << r.dump();
    EXPECT_EQ(r["message"], "✅ 'chai-site' created and deployed!");
    EXPECT_EQ(r["github_url"], "https://github.com/zuvo/chai-site");
    EXPECT_EQ(r["live_url"], "https://chai-site.example.app");

    const QString dir = values.PROJECTS_DIR + "/chai-site";
    for (const char* f : {"index.html", "css/style.css", "js/script.js", "README.md"})
        EXPECT_TRUE(QFileInfo(dir + "/" + f).isFile()) << f;

    // The preview serves the folder.
    const QString preview = zuvo::qs(r["preview_url"].get<std::string>());
    ASSERT_TRUE(preview.startsWith("http://localhost:")) << preview.toStdString();
    zuvo::HttpRequest get;
    get.url = "http://127.0.0.1:" + preview.mid(17).toStdString() + "/";
    const zuvo::HttpResponse page = zuvo::http_request(get);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!DOCTYPE html><h1>Chai</h1>");

    // Ten requests for the project, two for the read-me with its live address.
    std::vector<std::string> seen;
    for (const auto& q : gh.requests()) seen.push_back(q.method + " " + q.target);
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen[0], "GET /repos/zuvo/chai-site");
    EXPECT_EQ(seen[1], "POST /user/repos");
    EXPECT_EQ(seen[10], "GET /repos/zuvo/chai-site/contents/README.md");
    EXPECT_EQ(seen[11], "PUT /repos/zuvo/chai-site/contents/README.md");
    const QStringList readme = zuvo::qs(gh.file("chai-site", "README.md")).split('\n');
    ASSERT_GT(readme.size(), 4);
    EXPECT_EQ(readme[4], "https://chai-site.example.app");

    Json records;
    ASSERT_EQ(zuvo::read_json_file(values.DB_PATH, records), zuvo::StoreState::Ok);
    EXPECT_EQ(records["chai-site"]["vercel_url"], "https://chai-site.example.app");
    EXPECT_EQ(records["chai-site"]["github_url"], "https://github.com/zuvo/chai-site");
    EXPECT_EQ(records["chai-site"]["preview_url"], zuvo::u8(preview));
}

// The first READY comes before the production aliases, in no documented order: the link
// answered, written into the read-me, recorded and shown is the public one.
TEST_F(EndToEnd, ThePublicAliasIsTheOneLinkEverywhere) {
    host.alias_late(2);
    host.script({"BUILDING", "READY"},
                {"chai-site-git-main-zuvo.vercel.app", "chai-site-zuvo.vercel.app", "chai-site.vercel.app"});
    std::vector<Json> shown;
    sitehall::Parts parts = sitehall::real_parts(values);
    parts.model = model.seam();
    parts.show_deploy_success = [&shown](const Json& result, QWidget*) { shown.push_back(result); };
    hall = std::make_unique<sitehall::Manager>(std::move(parts));
    QWidget window;
    const Json r = hall->handle_command("create a website for my chai stall", &window);
    ASSERT_EQ(r["success"], true) << r.dump();
    const std::string link = "https://chai-site.vercel.app";
    EXPECT_EQ(r["live_url"], link);
    const QStringList readme = zuvo::qs(gh.file("chai-site", "README.md")).split('\n');
    ASSERT_GT(readme.size(), 4);
    EXPECT_EQ(readme[4].toStdString(), link);
    Json records;
    ASSERT_EQ(zuvo::read_json_file(values.DB_PATH, records), zuvo::StoreState::Ok);
    EXPECT_EQ(records["chai-site"]["vercel_url"], link);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["live_url"], link);
}

TEST_F(EndToEnd, AHostWithoutSightOfTheRepositoryDeploysTheProjectFolder) {
    host.refuse_git_source();
    host.script({"BUILDING", "READY"}, {"chai-site.example.app"});
    const Json r = hall->handle_command("create a website for my chai stall");
    ASSERT_EQ(r["success"], true) << r.dump();
    EXPECT_EQ(r["live_url"], "https://chai-site.example.app");
    std::vector<std::string> names;
    for (const Json& f : host.deployed_files()) names.push_back(f["file"]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"README.md", "css/style.css", "index.html", "js/script.js"}));
    QFile page(values.PROJECTS_DIR + "/chai-site/index.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray bytes = page.readAll();
    const std::string sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
    EXPECT_EQ(host.uploads()[sha], bytes.toStdString());
}

TEST_F(EndToEnd, AHostingErrorNeverAnswersTheSuccessSentence) {
    host.script({"BUILDING", "ERROR"}, {}, "Build failed");
    const Json r = hall->handle_command("create a website for my chai stall");
    EXPECT_EQ(r["success"], false);
    const std::string message = r["message"];
    EXPECT_EQ(message.find("created and deployed"), std::string::npos) << message;
    EXPECT_NE(message.find("Build failed"), std::string::npos) << message;
    EXPECT_EQ(r["live_url"], "");
    EXPECT_EQ(r["github_url"], "https://github.com/zuvo/chai-site");
}

TEST_F(EndToEnd, TheMainModuleLoadsThePluginAsTheBuilder) {
    QTemporaryDir mods;
    ASSERT_TRUE(QFile::link(QStringLiteral(SITEHALL_PLUGIN_FILE), mods.path() + "/sitehall.so"));
    ovix::LoadOptions o;
    o.modules_dir = mods.path();
    o.program_dir = mods.path();
    o.run_load_steps = false;
    auto token_reads = [&] {
        return std::count_if(home().keys().reads.begin(), home().keys().reads.end(), [](const QString& t) {
            return t == setwell::GITHUB_TOKEN_TARGET || t == setwell::HOSTING_TOKEN_TARGET;
        });
    };
    const auto m = ovix::Modules::load(o);
    EXPECT_TRUE(m->HAS_HEXALOOM());
    ASSERT_TRUE(m->_hexaloom());
    EXPECT_TRUE(m->_hexaloom()->_github());
    EXPECT_TRUE(m->_hexaloom()->_vercel());
    // The tokens are read from the credential store when a command needs them, not at start.
    EXPECT_EQ(token_reads(), 0);
    // Without settings every command stops at the settings check.
    EXPECT_EQ(m->_hexaloom()->handle_command("create a website")["message"],
              "❌ Missing .env keys: GITHUB_TOKEN, GITHUB_USERNAME, HOSTING_TOKEN");
    EXPECT_EQ(token_reads(), 2);
    m->_hexaloom()->handle_command("create a website");
    EXPECT_EQ(token_reads(), 2) << "read once";
}

}  // namespace

#include "end_to_end_test.moc"
