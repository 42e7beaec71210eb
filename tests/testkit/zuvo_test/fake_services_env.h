#pragma once
#include "zuvo_test/print.h"
// The environment of a child program that may reach only fakes on this machine.
#include <QProcessEnvironment>
#include <QString>

namespace zuvo::test {

// The current environment without the user's XDG folders, modules folder, splash switch, key
// or display settings; every service host of the shipped list (endpoints.json) pointed at
// `rest_base_url`, the live endpoint at `live_host`, and the test CA trusted. Callers add their
// own HOME and DISPLAY. Throws std::runtime_error when the host list cannot be read.
QProcessEnvironment fake_services_env(const QString& rest_base_url, const QString& live_host);

// The same for the program as a user starts it: a HOME and a TMPDIR of its own, and the X
// display it paints on (Qt's xcb platform).
QProcessEnvironment user_program_env(const QString& rest_base_url, const QString& live_host, const QString& home,
                                     const QString& tmp, const QString& display);

}  // namespace zuvo::test
