#pragma once
// Projects record file: one record per website project in one JSON file, written whole after
// every change.
#include <QString>
#include <mutex>
#include <optional>

#include "zuvo/json.h"

namespace sitevault {

using zuvo::Json;

class Sitevault {
public:
    // Reads the file at `db_path` once. A file that cannot be read, parsed or is not an object
    // gives an empty store and is kept aside ("<name>.bad") by the first save.
    explicit Sitevault(const QString& db_path);

    // A copy of the record as stored, or nullopt.
    std::optional<Json> get(const QString& project_name) const;
    // Merges `info` into the record as the file holds it now (another store or process may
    // have written it), stamps it and rewrites the file atomically, under the file's store
    // lock. Throws
    // std::runtime_error when the file cannot be written (the change stays in memory) or the
    // stored member is no record (nothing changes).
    void save_project(const QString& project_name, const Json& info);
    // Every record, in store order.
    Json all_projects() const;

    Json _load();
    void _save();

    const QString _path;

private:
    Json data_;
    bool damaged_ = false;  // the file on disk holds something this store could not read
    // One lock for every store of the process: no two ever write the file at once.
    static std::mutex& _lock();
};

}  // namespace sitevault
