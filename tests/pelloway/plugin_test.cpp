// The real plugin through the main module's loader: its tables in the session's tools, its
// names routed to it.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "startup/modules.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace {

using zuvo::Json;

QStringList names(const Json& list) {
    QStringList out;
    for (const Json& d : list) out << QString::fromStdString(d["name"].get<std::string>());
    return out;
}

class PellowayPlugin : public zuvo::test::HomeTest {};

TEST_F(PellowayPlugin, LoadsDeclaresAndRoutesItsTools) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(QStringLiteral(PELLOWAY_PLUGIN_FILE), dir.filePath("pelloway.so")));
    ovix::LoadOptions o;
    o.modules_dir = dir.path();
    o.program_dir = dir.path();
    o.run_load_steps = false;
    zuvo::test::LogCapture log;
    auto m = ovix::Modules::load(o);
    for (const QString& l : log.lines())
        EXPECT_FALSE(l.contains("'pelloway'") || l.startsWith("[ZUVO] pelloway")) << l.toStdString();

    EXPECT_EQ(names(m->ALL_TOOLS()), QStringList({"find_and_send_file", "find_file", "wa_send_file", "wa_send_newest_file"}));
    EXPECT_EQ(m->ALL_TOOLS()[1]["description"], "File dhoondhо — C/D/OneDrive sabhi jagah. Path bhi batata hai.");

    QObject ctx;
    std::optional<QString> done, failed;
    auto run = [&](const QString& name, const Json& args) {
        done.reset();
        failed.reset();
        m->dispatch(name, args, &ctx, [&](const QString& r) { done = r; }, [&](const QString& e) { failed = e; });
        EXPECT_TRUE(zuvo::test::wait_until([&] { return done || failed; }, 20000));
    };
    zuvo::test::HomeTest::home().write("Documents/notes.txt", "hello");
    run("find_file", {{"filename", "NOTES"}});
    ASSERT_TRUE(done) << failed.value_or("").toStdString();
    EXPECT_TRUE(done->startsWith("📁 1 file(s) mili:\n\n  1. notes.txt (0KB, ")) << done->toStdString();
    EXPECT_TRUE(done->endsWith("📍 " + home().file("Documents/notes.txt"))) << done->toStdString();

    run("wa_send_file", Json::object());
    EXPECT_FALSE(done);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->startsWith("wa_send_file() missing 1 required argument")) << failed->toStdString();
}

}  // namespace
