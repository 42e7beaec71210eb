#pragma once
// A fresh home and program root per test, the module loaded on it, and fakes for the desktop.
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

#include "trevix/memory.h"
#include "trevix/module.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/window_system.h"
#include "zuvo_test/fake_synthetic_input.h"
#include "zuvo_test/fake_window_system.h"
#include "zuvo_test/temp_home.h"

namespace trevix::test {

// The permission bits of a file or folder, -1 when there is none.
inline int mode_of(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class FeatureTest : public zuvo::test::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(root_.isValid());
        zuvo::platform::set_window_system(&windows);
        input.windows = &windows;
        input.pointer = {500, 500};
        zuvo::platform::set_synthetic_input(&input);
        init_module(root_.path());
        opencv_ok();  // the probe settles before a test sets flags
        set_api_key(QString());
        KESMARMemory::_reset();
        KESMARMemory::load();
        saved_cwd_ = QDir::currentPath();
        QDir::setCurrent(home().path());
    }
    void TearDown() override {
        QDir::setCurrent(saved_cwd_);
        zuvo::platform::set_synthetic_input(nullptr);
        zuvo::platform::set_window_system(nullptr);
        set_api_key(QString());
        HomeTest::TearDown();
    }
    QString root() const { return root_.path(); }
    static void write(const QString& path, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    zuvo::platform::FakeWindowSystem windows;
    zuvo::platform::FakeSyntheticInput input;

private:
    QTemporaryDir root_;
    QString saved_cwd_;
};

}  // namespace trevix::test
