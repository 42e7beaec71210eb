#pragma once
#include "zuvo_test/fake_credentials.h"
#include "zuvo_test/print.h"
// Every test runs in a fresh temporary HOME with its own data folders and a fake
// credential store; nothing touches the real home.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zuvo/credentials.h"

namespace zuvo::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    // Writes a file under HOME, creating folders.
    void write(const QString& relative, const QByteArray& data) const;
    QByteArray read(const QString& relative) const;
    platform::FakeCredentialStore& keys() { return keys_; }

private:
    QTemporaryDir dir_;
    QByteArray old_home_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> old_xdg_;  // restored at the end
    platform::FakeCredentialStore keys_;
};

// Fixture base: a fresh TempHome per test.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override { home_ = std::make_unique<TempHome>(); }
    void TearDown() override { home_.reset(); }
    TempHome& home() { return *home_; }

private:
    std::unique_ptr<TempHome> home_;
};

}  // namespace zuvo::test
