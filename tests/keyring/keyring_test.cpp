// The stored model key against a real Secret Service (gnome-keyring on a private session bus):
// what one process stores is what the next start of the ovix program finds while it loads,
// before its window; a key left in the settings file is moved into the store; a locked or
// absent service reads as no key and says so.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "secret_session.h"
#include "zuvo/files.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_live.h"
#include "zuvo_test/fake_services_env.h"
#include "zuvo_test/wait.h"
#include "zuvo_test/x_server.h"

namespace {

using keyring_test::SecretSession;

struct Probe {
    int status = -1;
    QString key, problem, err;
};

Probe probe(const SecretSession& s, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(s.env());
    p.start(QStringLiteral(ZUVO_KEYRING_PROBE), args);
    Probe r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        r.err = QStringLiteral("keyring_probe did not finish");
        return r;
    }
    r.status = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("key=")) r.key = line.mid(4);
        if (line.startsWith("problem=")) r.problem = line.mid(8);
    }
    return r;
}

// One start of the real program until its window's live session has sent its setup: the key
// it connected with (the query of the live request) and its console.
struct Start {
    bool built = false;
    QString key;
    QString console;
};

Start start_ovix(const SecretSession& s, const QString& display) {
    QTemporaryDir modules, tmp;
    zuvo::test::FakeLiveServer live(true);
    zuvo::test::FakeHttpServer rest(false);
    QProcessEnvironment env = s.env(zuvo::test::fake_services_env(QString::fromStdString(rest.base_url()), live.host()));
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TMPDIR", tmp.path());
    env.insert("ZUVO_MODULES_DIR", modules.path());
    env.insert("ZUVO_NO_SPLASH", "1");

    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZUVO_OVIX_BIN), QStringList());
    Start r;
    if (!p.waitForStarted(20000)) return r;
    r.built = zuvo::test::wait_until([&] {
        const auto c = live.connections();
        return (!c.empty() && !c.front().setup.isEmpty()) || p.state() == QProcess::NotRunning;
    }, 90000) && p.state() == QProcess::Running;
    p.terminate();
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.console = QString::fromUtf8(p.readAll());
    const auto c = live.connections();
    if (!c.empty()) {
        const QString target = c.front().target;
        const int at = target.indexOf("key=");
        if (at >= 0) r.key = target.mid(at + 4).section('&', 0, 0);
    }
    return r;
}

QString read_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class Keyring : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        if (!session.start_bus(&why)) GTEST_SKIP() << "no private session bus: " << why.toStdString();
        if (!session.start_keyring(true, &why)) GTEST_SKIP() << "no secret service: " << why.toStdString();
    }
    SecretSession session;
};

TEST_F(Keyring, AKeyStoredByOneProcessIsFoundByTheNextStartBeforeItsWindow) {
    ZUVO_PRIVATE_X(x);
    const Probe w = probe(session, {"write", "kr-stored-AB23"});
    ASSERT_EQ(w.status, 0) << w.err.toStdString();
    const Probe r = probe(session, {"read"});
    EXPECT_EQ(r.key, QString("kr-stored-AB23"));
    EXPECT_EQ(r.problem, QString(""));

    // A new key replaces the old one.
    ASSERT_EQ(probe(session, {"write", "kr-stored-CD45"}).status, 0);
    EXPECT_EQ(probe(session, {"read"}).key, QString("kr-stored-CD45"));

    const Start s = start_ovix(session, x.display());
    ASSERT_TRUE(s.built) << s.console.toStdString();
    EXPECT_EQ(s.key, QString("kr-stored-CD45")) << s.console.toStdString();
    EXPECT_FALSE(s.console.contains("[ENV]")) << s.console.toStdString();
    EXPECT_FALSE(s.console.contains("kr-stored-")) << "the key is never printed";
}

TEST_F(Keyring, TheSettingsFileKeyIsMovedIntoTheStore) {
    ZUVO_PRIVATE_X(x);
    QDir(session.home()).mkpath(".ovix");
    const QString config = session.home() + "/.ovix/config.json";
    ASSERT_TRUE(zuvo::write_file_atomic(
        config, R"({"guardian": true, "api_key": "kr-file-EF67", "gemini_api_key": "kr-file-EF67", "orb_ui_scale": 120})"));

    const Start s = start_ovix(session, x.display());
    ASSERT_TRUE(s.built) << s.console.toStdString();
    EXPECT_EQ(s.key, QString("kr-file-EF67"));
    const QString after = read_text(config);
    EXPECT_FALSE(after.contains("kr-file-EF67")) << after.toStdString();
    EXPECT_FALSE(after.contains("api_key")) << after.toStdString();
    EXPECT_EQ(after, QString("{\n  \"guardian\": true,\n  \"orb_ui_scale\": 120\n}"));
    EXPECT_EQ(probe(session, {"read"}).key, QString("kr-file-EF67")) << "the store holds the key now";

    // The next start finds it in the store, with the file no longer holding it.
    const Start again = start_ovix(session, x.display());
    ASSERT_TRUE(again.built) << again.console.toStdString();
    EXPECT_EQ(again.key, QString("kr-file-EF67"));
}

TEST_F(Keyring, ALockedKeyringReadsAsNoKeyAndSaysSo) {
    ZUVO_PRIVATE_X(x);
    ASSERT_EQ(probe(session, {"write", "kr-locked-GH89"}).status, 0);
    session.stop_keyring();
    QString why;
    ASSERT_TRUE(session.start_keyring(false, &why)) << why.toStdString();  // the same keyring, locked

    const Probe r = probe(session, {"read"});
    EXPECT_EQ(r.key, QString(""));
    EXPECT_EQ(r.problem, QString("the keyring is locked"));
    EXPECT_NE(probe(session, {"write", "kr-locked-other"}).status, 0) << "a locked keyring refuses writes";

    const Start s = start_ovix(session, x.display());
    ASSERT_TRUE(s.built) << s.console.toStdString();
    EXPECT_EQ(s.key, QString(""));
    EXPECT_TRUE(s.console.contains("[ENV] credential store not readable (the keyring is locked), no saved key this run"))
        << s.console.toStdString();
    EXPECT_FALSE(s.console.contains("kr-locked-"));
}

TEST_F(Keyring, NoSecretServiceOnTheBusReadsAsNoKeyAndRefusesWrites) {
    ZUVO_PRIVATE_X(x);
    session.stop_keyring();
    const Probe r = probe(session, {"read"});
    EXPECT_EQ(r.key, QString(""));
    EXPECT_TRUE(r.problem.startsWith("the Secret Service could not be read: ")) << r.problem.toStdString();
    const Probe w = probe(session, {"write", "kr-absent-IJ01"});
    EXPECT_EQ(w.status, 1);
    EXPECT_TRUE(w.err.startsWith("the Secret Service did not store the secret")) << w.err.toStdString();

    // A key in the settings file is used, and stays there to be moved on a later start.
    QDir(session.home()).mkpath(".ovix");
    const QString config = session.home() + "/.ovix/config.json";
    ASSERT_TRUE(zuvo::write_file_atomic(config, R"({"api_key": "kr-absent-KL23"})"));
    const Start s = start_ovix(session, x.display());
    ASSERT_TRUE(s.built) << s.console.toStdString();
    EXPECT_EQ(s.key, QString("kr-absent-KL23"));
    EXPECT_TRUE(s.console.contains("[ENV] credential store not readable (the Secret Service could not be read: "))
        << s.console.toStdString();
    EXPECT_TRUE(read_text(config).contains("kr-absent-KL23"));
}

}  // namespace
