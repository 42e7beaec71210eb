#pragma once
#include "zuvo_test/print.h"
// Collects every console line logged while it lives.
#include <QMutex>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace zuvo::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString& needle) const;  // any line holds it
    // Each line with the time it was logged (zuvo::clock().monotonic(), the test's clock if it
    // set one), in order.
    std::vector<std::pair<double, QString>> stamped() const;

private:
    mutable QMutex mutex_;
    QStringList lines_;
    std::vector<double> at_;
};

}  // namespace zuvo::test
