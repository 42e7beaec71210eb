#pragma once
// Named steps of the start-up (loader steps, each plugin, fonts, pages, work deferred past the
// first paint), reported to one observer. Only the start-up benchmark installs one; without it
// a step costs a pointer test.
#include <QString>

namespace ovix {

// begin: true when the step starts, false when it ends. Steps nest; they begin and end on the
// thread that runs them.
using StartObserver = void (*)(const QString& step, bool begin);
void set_start_observer(StartObserver observer);

class StartStep {
public:
    explicit StartStep(const QString& step);
    ~StartStep();
    StartStep(const StartStep&) = delete;
    StartStep& operator=(const StartStep&) = delete;

private:
    QString step_;
    bool on_;
};

}  // namespace ovix
