#pragma once
// Local preview of a project folder: a static-file server on 127.0.0.1, one per project, each
// on the first free port of the preview range, and the default browser opened on it shortly
// after. Servers of different projects run side by side until the process ends.
#include <QString>
#include <string>

namespace glanceport {

// Ports tried: `start` up to, not including, `end` (8000 and 8100 by default), then 8080.
void set_port_range(int start, int end);

// A whole request head must arrive within `head_timeout_ms` of the connection's start (10 s by
// default), and at most `max_connections` are open at once (64; the oldest one still waiting for
// its head is closed to make room). Zero restores a default. Applies to previews started later.
void set_limits(int head_timeout_ms, int max_connections);

// Serves the folder and answers "http://localhost:PORT". A running preview of the same project
// is stopped first, so it gets its port back. The server is listening and registered when this
// returns; the browser is opened 0.8 s later on the GUI thread. A missing folder or no port
// that can be bound gives an empty text. Exactly one "[Preview] " console line per call.
QString start_preview(const QString& project_dir, const QString& project_name);

// Stops the project's server and waits until its loop has ended; nothing when none runs.
void stop_preview(const QString& project_name);

// The first port of [start, end) that a socket can bind on 127.0.0.1, else 8080 (not tried).
int _find_free_port(int start = 8000, int end = 8100);

// Whether the preview of the folder `root` (its canonical path) may answer a request for
// `request_path` (as the server decoded it): false when the file it names lies outside the
// folder (through a link, say) or holds a NUL. A path that names nothing passes (the server
// answers 404).
bool request_inside(const QString& root, const std::string& request_path);
// Whether a preview of the project is registered, and its port (0 when none).
int preview_port(const QString& project_name);

}  // namespace glanceport
