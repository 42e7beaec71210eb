#pragma once
// What the website builder finds in libglanceport (glanceport_ops) when it opens the library on
// the first preview: the builder's start never maps the server library and its TLS stack.
#include <QString>

namespace glanceport {

constexpr int OPS_VERSION = 1;

struct Ops {
    int version;
    void (*set_port_range)(int start, int end);
    QString (*start_preview)(const QString& project_dir, const QString& project_name);
};

}  // namespace glanceport
