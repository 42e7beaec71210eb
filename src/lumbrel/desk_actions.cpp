#include "lumbrel/desk_actions.h"

#include <atomic>

namespace lumbrel {

namespace {
std::atomic<DeskActions*> installed{nullptr};
}  // namespace

DeskActions& act() {
    static DeskActions pellhand_actions;
    DeskActions* a = installed.load();
    return a ? *a : pellhand_actions;
}

void set_act(DeskActions* actions) { installed.store(actions); }

}  // namespace lumbrel
