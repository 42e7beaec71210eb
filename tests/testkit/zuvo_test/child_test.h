#pragma once
// One test of this test program run again in a fresh process of its own, with one environment
// variable set (the child test skips itself without it; the parent skips itself with it).
#include <QCoreApplication>
#include <QProcess>
#include <QString>

namespace zuvo::test {

// Empty when `test` ("Suite.Name") passed in the child, else the child's output.
inline QString run_child_test(const QString& test, const QString& var, const QString& value) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(var, value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
        return QStringLiteral("the child did not end:\n") + QString::fromUtf8(child.readAll());
    }
    const QString out = QString::fromUtf8(child.readAll());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !out.contains("[  PASSED  ] 1 test"))
        return out.isEmpty() ? QStringLiteral("the child failed without output") : out;
    return QString();
}

}  // namespace zuvo::test
