#include "zuvo_test/log_capture.h"

#include "zuvo/log.h"

namespace zuvo::test {

LogCapture::LogCapture() {
    set_log_sink([this](const QString& line) {
        QMutexLocker lock(&mutex_);
        lines_.append(line);
    });
}

LogCapture::~LogCapture() { set_log_sink(nullptr); }

QStringList LogCapture::lines() const {
    QMutexLocker lock(&mutex_);
    return lines_;
}

bool LogCapture::contains(const QString& needle) const {
    QMutexLocker lock(&mutex_);
    for (const QString& l : lines_)
        if (l.contains(needle)) return true;
    return false;
}

}  // namespace zuvo::test
