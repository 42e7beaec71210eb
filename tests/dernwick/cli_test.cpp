// dernwick-cli: one tool call from the command line, in a temporary home.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "fixture.h"
#include "zuvo_test/x_server.h"

namespace {

class Cli : public zuvo::test::HomeTest {
protected:
    struct Run {
        int code = -1;
        QString out, err;
    };
    Run run(const QStringList& args, const QString& display = QString()) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home().path());
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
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

// One real grab: the screen of a private X server, read by the real engine.
TEST_F(Cli, ReadsTheScreenOfARealDisplay) {
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
    ZUVO_PRIVATE_X(x);
    const Run status = run({"check_ocr_status"}, x.display());
    EXPECT_TRUE(status.out.contains(QStringLiteral("Qt (screenshot) : ✅"))) << status.out.toStdString() << status.err.toStdString();
    const Run r = run({"read_screen", R"({"region": "left"})"}, x.display());
    const QString path = home().path() + "/Documents/KESMAR_Data/debug/screen_debug.png";
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n❌ Screen pe koi text nahi mila.\n   Screenshot saved: ") + path))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(QImage(path).size(), QSize(640, 800)) << "the left half of the 1280 × 800 screen";
}

}  // namespace
