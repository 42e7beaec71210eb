#include "startup/start_trace.h"

#include <atomic>

namespace ovix {

namespace {
std::atomic<StartObserver> observer{nullptr};
}

void set_start_observer(StartObserver o) { observer.store(o); }

StartStep::StartStep(const QString& step) : on_(observer.load() != nullptr) {
    if (!on_) return;
    step_ = step;
    if (StartObserver o = observer.load()) o(step_, true);
}

StartStep::~StartStep() {
    if (!on_) return;
    if (StartObserver o = observer.load()) o(step_, false);
}

}  // namespace ovix
