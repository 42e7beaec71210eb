#pragma once
// The life memory (KESMARMemory): one process-wide store of conversation turns, notes and
// facts mirrored to life_memory.json, and the face profiles holder. Another process may write
// the same file: every write holds the file's store lock and, when the file changed since this
// process last saw it, adds this process's new records to what the file holds.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <vector>

#include "zuvo/json.h"

namespace trevix {

class Memory;
using zuvo::Json;

class KESMARMemory {
public:
    KESMARMemory() = delete;

    // Tool notes kept (the live session adds one per tool call): the oldest drop out beyond
    // these, so the file stays within a few MB for a year of daily use. The user's own notes
    // and facts are all kept.
    static constexpr size_t TOOL_NOTES_KEPT = 2000;

    // How an add reaches the file: written before the add returns, or handed to the memory's
    // writer thread, which writes the newest state soon after (a burst of adds is one write).
    enum class Write { now, soon };
    // Writes one whole file; false with *error set when it could not.
    using FileWriter = std::function<bool(const QString& path, const QByteArray& data, QString* error)>;

    // Writes what the writer thread still owes the file first, so a reload loses nothing. A file
    // that is only partly usable is kept aside and what it still holds written back at once.
    static void load();
    // Writes the newest state at once, on the caller's thread.
    static void save();
    // Adds never throw; a failed save is logged and answers false with its reason in *error
    // (the record stays in memory). Write::soon answers true once the write is handed over.
    static bool add_conversation(const QString& role, const QString& content, const QString& context = QString(),
                                 Write write = Write::now, QString* error = nullptr);
    static bool add_note(const QString& title, const QString& content, const QStringList& tags = {},
                         Write write = Write::now, QString* error = nullptr);
    // Waits until the file holds every add made so far (a failed write is logged, not retried).
    static void flush();
    // The file writes go through `writer` (tests: slow or failing disks); empty restores the
    // atomic file write.
    static void set_file_writer(FileWriter writer);
    // True once the writer thread sleeps with no write owed, within `timeout_ms` (tests).
    static bool writer_sleeps(int timeout_ms);
    static bool add_fact(const QString& fact, const QString& source = QString(), QString* error = nullptr);
    static std::vector<Json> search(const QString& query, long long limit = 10);
    static QString get_recent_context(long long n = 15);
    static Json get_summary();
    // A copy of the whole store (tests, panel).
    static Json data();
    // Forgets everything held in memory (tests).
    static void _reset();
};

// The store as the main module and the live session use it: turns and tool notes go to the
// writer thread, save() writes at once. A clean exit of the process writes what is pending.
Memory& memory_api();

class FaceProfiles {
public:
    FaceProfiles() = delete;
    static void load();
    static QString get_current_user();
    static Json profiles();
};

}  // namespace trevix
