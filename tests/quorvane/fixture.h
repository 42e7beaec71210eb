#pragma once
// Every office test: a fresh home, its own working folder, fake desktop facilities, and the
// module loaded for that home.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

#include "quorvane.h"
#include "zuvo/office_automation.h"
#include "zuvo/office_excel.h"
#include "zuvo/system_query.h"
#include "zuvo/text.h"
#include "zuvo/trash.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_office_automation.h"
#include "zuvo_test/fake_office_excel.h"
#include "zuvo_test/fake_system_query.h"
#include "zuvo_test/fake_trash.h"
#include "zuvo_test/fake_window_system.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

namespace qtest {

using zuvo::Json;
namespace p = zuvo::platform;

struct Outcome {
    bool failed = false;
    QString text;  // the answer, or the failure's text
};

inline quorvane::Facilities all_facilities() {
    quorvane::Facilities f;
    f.windows = f.keys = f.clipboard = f.xlsx = f.docx = f.pptx = f.pdf = f.procinfo = f.trash = true;
    f.office_automation = true;
    return f;
}

// Stands in for the shell's open action: records what would be shown.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toLocalFile(); }
};

class OfficeTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        old_cwd_ = QDir::currentPath();
        ASSERT_TRUE(work_.isValid());
        QDir::setCurrent(work_.path());
        p::set_window_system(&windows);
        p::set_system_query(&procs);
        p::set_trash(&trash);
        p::set_office_automation(&office);
        p::set_excel_automation(&excel);
        trash.folder = home().file(".fake-trash");
        facilities = all_facilities();
        QDesktopServices::setUrlHandler("file", &shell, "open");
        reload();
    }
    void TearDown() override {
        quorvane::LocationWatcher::instance().stop();
        QDesktopServices::unsetUrlHandler("file");
        quorvane::set_facility_probe({});
        quorvane::set_7zip_places({});
        p::set_window_system(nullptr);
        p::set_system_query(nullptr);
        p::set_trash(nullptr);
        p::set_office_automation(nullptr);
        p::set_excel_automation(nullptr);
        QDir::setCurrent(old_cwd_);
        HomeTest::TearDown();
    }
    // Loads the module again with `facilities`.
    void reload() {
        const quorvane::Facilities f = facilities;
        quorvane::set_facility_probe([f] { return f; });
        quorvane::load();
    }
    // One call through the dispatcher, waited for on this thread.
    Outcome call(const QString& name, const Json& args = Json::object()) {
        QObject context;
        bool finished = false;
        Outcome out;
        quorvane::office_dispatch(
            name, args, &context,
            [&](const QString& t) {
                out.text = t;
                finished = true;
            },
            [&](const QString& e) {
                out.failed = true;
                out.text = e;
                finished = true;
            });
        EXPECT_TRUE(zuvo::test::wait_until([&] { return finished; }, 60000)) << name.toStdString();
        return out;
    }
    QString text(const QString& name, const Json& args = Json::object()) {
        const Outcome o = call(name, args);
        EXPECT_FALSE(o.failed) << name.toStdString() << ": " << o.text.toStdString();
        return o.text;
    }
    // A file under a folder (made when missing).
    static QString write(const QString& path, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(data);
        return QFileInfo(path).absoluteFilePath();
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString work(const QString& rel = QString()) const { return rel.isEmpty() ? work_.path() : work_.path() + "/" + rel; }
    // Runs a program to its end; its standard output.
    static QByteArray run(const QString& program, const QStringList& args, int* status = nullptr) {
        QProcess pr;
        pr.start(program, args);
        pr.waitForFinished(60000);
        if (status) *status = pr.exitStatus() == QProcess::NormalExit ? pr.exitCode() : -1;
        return pr.readAllStandardOutput();
    }

    quorvane::Facilities facilities;
    p::FakeWindowSystem windows;
    p::FakeSystemQuery procs;
    p::FakeTrash trash;
    p::FakeOfficeAutomation office;
    p::FakeExcelAutomation excel;  // no Excel runs until a test opens a workbook
    OpenRecorder shell;

private:
    QTemporaryDir work_;
    QString old_cwd_;
};

}  // namespace qtest
