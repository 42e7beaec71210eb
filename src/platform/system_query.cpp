#include "zuvo/system_query.h"

#include <atomic>

namespace zuvo::platform {

namespace {
SystemQuery& live() {
    static LinuxSystemQuery q;
    return q;
}
std::atomic<SystemQuery*> installed_query{nullptr};
}  // namespace

SystemQuery& system_query() {
    SystemQuery* q = installed_query.load();
    return q ? *q : live();
}

void set_system_query(SystemQuery* query) { installed_query.store(query); }

}  // namespace zuvo::platform
