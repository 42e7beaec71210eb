#include "live/live_dispatcher.h"

#if __has_include(<QtCore/private/qeventdispatcher_unix_p.h>)
#include <QtCore/private/qeventdispatcher_unix_p.h>
#define ZUVO_POSIX_DISPATCHER 1
#endif

namespace ovix {

QAbstractEventDispatcher* make_live_dispatcher() {
#ifdef ZUVO_POSIX_DISPATCHER
    return new QEventDispatcherUNIX;
#else
    return nullptr;
#endif
}

}  // namespace ovix
