#include "page_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>

#include "calvast/runtime_check.h"
#include "scribbard/contract.h"
#include "scribbard/engine.h"
#include "zuvo_test/wait.h"

namespace calvast::test {

using zuvo::Json;


void PageTest::SetUp() {
    StudioTest::SetUp();
    zuvo::set_clock(nullptr);  // the bridge and the folder names want real time
    set_webengine_enabled(web_);  // offscreen tests take the page's no-preview path
    module_ = home().file("app");
    QDir().mkpath(module_ + "/zuvo_coder/dist");
    ASSERT_TRUE(QFile::copy(ZUVO_FAKE_AGENT_JS, module_ + "/zuvo_coder/dist/cli.js"));
    scribbard::set_module_dir(module_);
    scenario_ = home().file("scenario.json");
    qputenv("FAKE_AGENT_SCENARIO", QFile::encodeName(scenario_));
    old_tmp_ = qgetenv("TMPDIR");
    QDir().mkpath(home().file("tmp"));
    qputenv("TMPDIR", QFile::encodeName(home().file("tmp")));
    scenario(Json::array({with(good_site_steps(), {done("DONE: Built the site")})}));
}

void PageTest::TearDown() {
    page_.reset();
    bus_.reset();
    set_webengine_enabled(true);
    scribbard::set_module_dir(QString());
    qunsetenv("FAKE_AGENT_SCENARIO");
    if (old_tmp_.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", old_tmp_);
    StudioTest::TearDown();
}

void PageTest::scenario(const Json& attempts) {
    QFile f(scenario_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(zuvo::json_dumps(Json{{"attempts", attempts}})));
}

int PageTest::launches() const {
    QFile f(scenario_ + ".log");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().count('\n'));
}

void PageTest::remove_agent() { QFile::remove(module_ + "/zuvo_coder/dist/cli.js"); }

StudioPage& PageTest::page() {
    if (!page_) {
        bus_ = std::make_unique<lumbrel::Bus>();
        QObject::connect(bus_.get(), &lumbrel::Bus::toast, [this](const QString& t) { toasts << t; });
        QObject::connect(bus_.get(), &lumbrel::Bus::deploy_site, [this](const QString& d) { deploys << d; });
        page_ = std::make_unique<StudioPage>(bus_.get());
        auto* c = page_->engine->coder();
        c->timing.tail_ms = 15;
        c->timing.retry_pause_ms = 20;
        c->timing.stop_wait_ms = 300;
        page_->ask_save_path = [this](const QString& proposed) {
            asked_save << proposed;
            return save_answer;
        };
        page_->ask_delete = [this](const QString&) {
            ++delete_asked;
            return delete_answer;
        };
        page_->open_path = [this](const QString& p) { opened << p; };
    }
    return *page_;
}

bool PageTest::wait_idle(int ms) {
    return zuvo::test::wait_until([&] { return !page().is_working(); }, ms);
}

QStringList PageTest::texts() const {
    QStringList out;
    for (QLabel* l : page_->messages()) out << l->text();
    return out;
}

}  // namespace calvast::test
