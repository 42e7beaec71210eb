// quorvane-cli: the plugin loaded from the modules folder, only the answer on standard output.
#include <QProcessEnvironment>

#include "fixture.h"

namespace {

using qtest::Json;

struct CliRun {
    int status = -1;
    QString out, err;
};

CliRun cli(const QStringList& args, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("XDG_DATA_HOME");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    p.start(QStringLiteral(QUORVANE_CLI), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(Cli, DeclarationsCallsAndFailures) {
    QTemporaryDir home;
    const CliRun decls = cli({"--decls"}, home.path());
    ASSERT_EQ(decls.status, 0) << decls.err.toStdString();
    Json parsed;
    ASSERT_TRUE(zuvo::json_parse(zuvo::u8(decls.out), parsed));
    EXPECT_EQ(parsed.size(), 40u);
    EXPECT_TRUE(QFileInfo(home.path() + "/Documents/KESMAR_Word").isDir());

    QDir(home.path()).mkpath("box");
    QFile f(home.path() + "/box/n.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345");
    f.close();
    const CliRun listing = cli({"folder_read", R"({"folder_path": "box"})"}, home.path());
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out, "📁 " + home.path() + "/box\n   0 folders, 1 files\n\n  📄 n.txt  (5 B)\n");

    const CliRun packed = cli({"file_compress", R"({"source": "box"})"}, home.path());
    ASSERT_EQ(packed.status, 0) << packed.err.toStdString();
    const CliRun unpacked = cli({"file_extract", R"({"archive_path": "box.zip", "destination": "again"})"}, home.path());
    EXPECT_EQ(unpacked.out, "✅ 1 files extract ho gayi: again\n");
    EXPECT_TRUE(unpacked.err.contains("open: " + home.path() + "/again")) << unpacked.err.toStdString();

    const CliRun bad = cli({"file_copy", R"({"source": "box"})"}, home.path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_FALSE(bad.err.isEmpty());
    EXPECT_EQ(cli({"nope"}, home.path()).out, QStringLiteral("❌ Office tool nahi mila: nope\n"));
}

}  // namespace
