#pragma once
// How the outside coding-agent program is found, started and followed: its folder, the Node.js
// runtime, the command line, the child's environment and the progress file of JSON lines.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "zuvo/dotenv.h"
#include "zuvo/json.h"

namespace scribbard {

using zuvo::Json;

// The folder of the module that holds the runner (the agent folder and `.env` sit there).
QString module_dir();
// Tests point the runner at a folder of their own; an empty text restores the real one.
void set_module_dir(const QString& dir);

// The agent folder `zuvo_coder` and its program `dist/cli.js` under a module folder.
QString coder_dir(const QString& module);
QString node_entry(const QString& module);

// Node.js candidates in the order they are tried; a leading "~" means the home folder.
QStringList node_candidates();
QString node_fallback();
// Tests replace the candidates and the bare command; empty lists restore the defaults.
void set_node_lookup(const QStringList& candidates, const QString& fallback = QString());

// The Node.js program to start: the first candidate whose file exists, else the bare command.
QString _node();
// Whether `program` (a path or a bare command on the search path) can be started at all.
bool program_exists(const QString& program);

// Arguments after the program: entry, "run", task, --dir, --progress-file, --provider[, --model].
QStringList command_arguments(const QString& entry, const QString& task, const QString& dir,
                              const QString& progress_file, const QString& provider,
                              const std::optional<QString>& model);

// `.env` lines as key/value pairs (zuvo_common's reader).
using zuvo::read_dotenv;

struct ChildEnvironment {
    QProcessEnvironment env;
    QString error;  // non-empty when the environment could not be built
};
// A copy of this process's environment, the `.env` file of `module` on top, and, when
// GEMINI_API_KEY is still missing or empty, the model key from the credential store or else the
// settings file (`api_key`, then `gemini_api_key`).
ChildEnvironment child_environment(const QString& module);

// A new empty progress file "<unique>_zc.jsonl" in the temporary folder; empty text on failure.
QString create_progress_file();

// Complete progress lines after byte `pos`: their parsed JSON values in file order, and the
// position after the last complete line. With `final`, a last line without its line end is
// taken too. Blank, non-UTF-8 and non-JSON lines are dropped; a missing file reads nothing.
struct EventBatch {
    std::vector<Json> events;
    qint64 pos = 0;
};
EventBatch read_event_lines(const QString& pf, qint64 pos, bool final = false);

// Hands every new event to `dispatch` in file order and returns the next position.
qint64 _read_events(const QString& pf, qint64 pos, const std::function<void(const Json&)>& dispatch,
                    bool final = false);

}  // namespace scribbard
