#pragma once
#include "zuvo_test/print.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace zuvo::test {

// Runs the event loop until `pred` holds or `timeout_ms` passes; returns pred(). Events other
// threads posted before the state `pred` saw (queued signals) are delivered before it returns,
// so a signal emitted before that state is seen as well.
inline bool wait_until(const std::function<bool()>& pred, int timeout_ms = 5000) {
    QElapsedTimer t;
    t.start();
    bool held = pred();
    while (!held && t.elapsed() <= timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
        held = pred();
    }
    QCoreApplication::sendPostedEvents();
    return held;
}

}  // namespace zuvo::test
