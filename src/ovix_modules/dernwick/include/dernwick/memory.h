#pragma once
// The memory database ~/Documents/KESMAR_Data/memory/KESMAR_memory.db (SQLite): every final
// message of the live conversation, code snippets and named facts. Each operation opens its
// own connection, runs its statements with bound values, commits when it wrote and closes;
// it blocks, so callers run it on a pool thread. Database failures throw MemoryError and
// leave nothing half written.
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace dernwick {

class MemoryError : public std::runtime_error {
public:
    explicit MemoryError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
    // SQLite's primary result code, 0 when the failure is not SQLite's.
    int code() const { return code_; }

private:
    int code_;
};

// One open connection to MEMORY_DB (waits up to 5 s for a lock held by another one).
class MemoryDb;
std::unique_ptr<MemoryDb> _db();

// Creates the three tables where missing. A file that is no database, is cut short or whose
// pages are damaged (SQLite's quick check) is kept aside ("KESMAR_memory.db.bad", numbered
// when taken) and a new database started; the notice for the chat waits in
// take_memory_notice(). Damage that an operation meets later takes the same road once, and
// the operation runs again on the new database.
void _init_db();
// The chat's notice of a database kept aside, once; empty when there is none.
QString take_memory_notice();
// `ready` is called (on the thread that found the damage) whenever a notice starts waiting.
void watch_memory_notices(std::function<void()> ready);

// Stores one conversation message; answers "saved".
QString memory_save(const QString& role, const QString& content);
QString memory_search(const QString& query, long long limit = 8);
QString memory_save_code(const QString& language, const QString& filename, const QString& code,
                         const QString& description = QString(), const QString& filepath = QString());
QString memory_get_last_code(const QString& language = QString(), const QString& query = QString(),
                             long long limit = 3);
QString memory_save_fact(const QString& key, const QString& value);
QString memory_get_fact(const QString& key);
QString memory_list_facts();
QString memory_stats();
QString memory_clear(const QString& confirm = QString());

}  // namespace dernwick
