#pragma once
#include "zuvo_test/print.h"
// Collects every console line logged while it lives.
#include <QMutex>
#include <QString>
#include <QStringList>

namespace zuvo::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString& needle) const;  // any line holds it

private:
    mutable QMutex mutex_;
    QStringList lines_;
};

}  // namespace zuvo::test
