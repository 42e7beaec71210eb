#pragma once
// The event dispatcher of the live session's thread. Qt's GLib dispatcher wakes its own loop (a
// system call) at every socket-notifier change, and each message the session sends enables and
// disables one; Qt's POSIX dispatcher does not. Null where Qt's private headers are missing:
// the thread then keeps Qt's default.
class QAbstractEventDispatcher;

namespace ovix {

QAbstractEventDispatcher* make_live_dispatcher();

}  // namespace ovix
