#pragma once
// Static review of a project folder: page head, content, links between the site's files,
// element lookups of the scripts, script syntax through `node --check`, and stylesheets.
#include <QString>
#include <QStringList>

namespace calvast {

// At most 12 one-line issue texts in check order; an empty list when nothing was found.
QStringList static_check(const QString& d);

// The Node.js program to start for the syntax check.
QString _node_exe();

// Tests choose the Node.js program and the per-script time limit; empty / 0 restore defaults.
void set_node_program(const QString& program);
void set_node_timeout_ms(int ms);

}  // namespace calvast
