// dernwick-cli: one tool call from the command line, in a temporary home.
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

class Cli : public zuvo::test::HomeTest {
protected:
    struct Run {
        int code = -1;
        QString out, err;
    };
    Run run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home().path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DERNWICK_CLI), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

TEST_F(Cli, PrintsOneCallsTextOrFailsOnAThrownError) {
    Run r = run({"task_list", "{}"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("📋 Koi pending tasks nahi\n"));

    r = run({"memory_save_fact", R"({"key": "ghar", "value": "Pune 🏠"})"});
    EXPECT_EQ(r.out, QStringLiteral("🧠 Yaad kar liya: ghar = Pune 🏠\n"));
    EXPECT_EQ(run({"memory_get_fact", R"({"key": "GHAR"})"}).out, QStringLiteral("🧠 GHAR: Pune 🏠\n"));
    EXPECT_EQ(run({"memory_list_facts"}).out, QStringLiteral("🧠 Saved Facts:\n\n  • ghar: Pune 🏠\n"));

    r = run({"task_done", "{}"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, QStringLiteral("task_done() missing 1 required argument: 'task_id'\n"));

    r = run({"memory_save", "{}"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("❌ Tool nahi mila: memory_save\n"));

    EXPECT_EQ(run({"task_list", "{not json"}).code, 2);
    EXPECT_EQ(run({}).code, 2);
}

TEST_F(Cli, DeclsPrintsTheDeclarations) {
    const Run r = run({"--decls"});
    EXPECT_EQ(r.code, 0);
    QFile golden(QStringLiteral(DERNWICK_GOLDEN_DIR "/advanced_tool_declarations.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.out.toUtf8(), golden.readAll() + "\n");
}

}  // namespace
