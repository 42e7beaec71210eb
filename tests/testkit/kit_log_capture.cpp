#include "zuvo_test/log_capture.h"

#include "zuvo/clock.h"
#include "zuvo/log.h"

namespace zuvo::test {

LogCapture::LogCapture() {
    set_log_sink([this](const QString& line) {
        const double at = zuvo::clock().monotonic();
        QMutexLocker lock(&mutex_);
        lines_.append(line);
        at_.push_back(at);
    });
}

LogCapture::~LogCapture() { set_log_sink(nullptr); }

QStringList LogCapture::lines() const {
    QMutexLocker lock(&mutex_);
    return lines_;
}

std::vector<std::pair<double, QString>> LogCapture::stamped() const {
    QMutexLocker lock(&mutex_);
    std::vector<std::pair<double, QString>> out;
    for (int i = 0; i < lines_.size(); ++i) out.emplace_back(at_[size_t(i)], lines_[i]);
    return out;
}

bool LogCapture::contains(const QString& needle) const {
    QMutexLocker lock(&mutex_);
    for (const QString& l : lines_)
        if (l.contains(needle)) return true;
    return false;
}

}  // namespace zuvo::test
