#pragma once
// What write number n of each store puts on disk, and where each store lives. Both the writer
// and the test derive it from n alone, so a file can be matched against exact writes.
#include "zuvo/json.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace cv { class Mat; }
namespace ovix {
class ConversationMemory;
}
namespace quenlo {
class Quick;
}
namespace sitevault {
class Sitevault;
}

namespace crash {

// The stores under test, by name.
const char* const STORES[] = {"settings", "memory", "tasks",   "life",  "atomic", "sqlite",
                              "quick",    "apps",   "records", "site",  "pages",  "face"};

// The parts of a store under `home`, in the order one write sets them: files, or for the
// SQLite memory its tables (each part then names the database file).
QStringList store_files(const QString& store, const QString& home);

// Whether part `i` (at `path`) holds exactly what write n set, n >= 1. Also false when the
// part cannot be read or is not whole.
bool holds(const QString& store, int i, const QString& path, long n);

// What the test sets up in `home` once before the first child (children inherit it).
void prepare(const QString& store, const QString& home);

// A start of the program after the kill: the store read back through its own code. Returns
// what went wrong (a failed read, a repair or damage message), empty when it read cleanly.
QStringList reopen(const QString& store, const QString& home);

// What a writing process holds of a store, opened through the store's own code: the
// conversation memory, the quick features, the website records (at the store's file), or the
// life memory loaded from `home`.
struct OpenStore {
    OpenStore(const QString& store, const QString& home);
    ~OpenStore();
    std::unique_ptr<ovix::ConversationMemory> memory;
    std::unique_ptr<quenlo::Quick> quick;
    std::unique_ptr<sitevault::Sitevault> vault;
};

// Writes write after write (from the one after what the store holds whole) and reports
// "done N\n" on `fd` after each; returns only when `fd` is gone.
void write_forever(const QString& store, int fd);

// The settings file holds this key from before the first write; every write must keep it.
const char* const KEPT_KEY = "voice";

// ---- what the writer shares with the checks
std::string pad(long n);
// The JSON that write n sets (n >= 1) in the stores written as one JSON value.
zuvo::Json content(const QString& store, long n);
// The write number part i holds by its own reading (0: none), for a writer to go on from.
long number_in(const QString& store, int i, const QString& path);
// The write under way; the machine name of the face store and holtern's start apps follow it.
extern long under_way;
constexpr const char* FACE_USER = "alice";
std::string message_text(long k);
QString message_role(long k);
std::string fact_key(long k);
std::string fact_value(long k);
QString page_text(int file, long n);
cv::Mat face_image(long n);
QString projects_dir(const QString& home);
QString studio_dir(const QString& home);

}  // namespace crash
