#pragma once
// Whole-file, atomic writes and JSON stores that keep damaged content aside.
#include <QByteArray>
#include <QString>
#include <memory>
#include "zuvo/json.h"

namespace zuvo {

// Writes the file whole through a temporary file and a rename. On failure returns false,
// sets *error and leaves the old file as it was.
bool write_file_atomic(const QString& path, const QByteArray& data, QString* error = nullptr);

enum class StoreState { Missing, Ok, Damaged };

// Reads a JSON store. Missing or empty -> Missing; unparsable -> Damaged (out untouched).
StoreState read_json_file(const QString& path, Json& out);

// A JSON store looked up often (the settings file): the parsed content is kept and the file is
// read again only once its size, modification time or identity on disk changed. `json` is set
// when `state` is Ok.
struct KeptJson {
    StoreState state = StoreState::Missing;
    std::shared_ptr<const Json> json;
};
KeptJson read_json_file_kept(const QString& path);
// Drops the kept content of `path`: the next read goes to the file (after writing it).
void forget_kept_json(const QString& path);

// If the file exists and does not parse as JSON, renames it to "<name>.bad" (or
// "<name>.bad.N" when that is taken), logs it under `tag` and returns true.
bool keep_damaged_aside(const QString& path, const QString& tag);
// Renames the file aside the same way, whatever it holds; *kept_as gets the new path.
bool keep_file_aside(const QString& path, const QString& tag, QString* kept_as = nullptr);

}  // namespace zuvo
