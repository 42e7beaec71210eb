#pragma once
// The productivity module's own state and start-up: the optional facilities, the model key
// and suggestion callback handed over by the main window, and the session id that every
// stored message carries.
#include <QString>
#include <functional>

#include "zuvo/later_answer.h"

namespace dernwick {

using SuggestionCb = std::function<void(const QString& text)>;

// What the load set-up found; all false until it has run.
struct Facilities {
    bool HAS_REQUESTS = false;        // HTTP client
    bool HAS_GUI = false;             // synthetic input (full-screen screenshots)
    bool HAS_IMAGING = false;         // image type, contrast, PNG
    bool HAS_SCREEN_CAPTURE = false;  // screen grabs
    bool HAS_ARRAYS = false;          // numeric arrays
};
Facilities facilities();
void set_facilities(const Facilities& f);  // tests

// The OCR engine: not found until a look-up finds it (the load set-up runs one).
bool HAS_TESS();
QString TESS_CMD();
void set_tesseract(bool found, const QString& command);

QString GEMINI_API_KEY();
void _set_api_key(const QString& key);  // tests: init_advanced never clears it
SuggestionCb _suggestion_cb();
// The local time of the load set-up as "yyyyMMdd_HHmmss"; empty before it.
QString _session_id();

constexpr int SUGGEST_COOLDOWN = 45;  // seconds between proactive suggestions

// When the load set-up prepares the memory database: before it returns, or on a pool thread
// while the caller goes on (every connection to the database waits for that open; a failure of
// it is said on the console, and the tools meet the database's own error). On a thread, the
// synthetic input's probe (HAS_GUI) runs on a thread of its own too; facilities() waits for it.
enum class MemoryOpen { now, on_a_thread };
// That probe (tests hold it with its hook).
zuvo::LaterAnswer& input_probe();

// The load set-up: probes the facilities, creates the data folders, stamps the session id and
// prepares the memory database. Throws when a folder cannot be made or, opened now, the
// database fails. The plugin runs it once per process, opening on a thread; tests run it for
// each fresh home.
void load_setup(MemoryOpen open = MemoryOpen::now);

// Waits until a load set-up's open of the memory database on a thread has ended; at once when
// none is under way, or on that open's own thread.
void await_memory_open();
// Runs on the open's thread before it opens (tests hold the open with it); empty: none.
void set_memory_open_hook(std::function<void()> hook);

// Called at every start of the live session: a non-empty key and a given callback replace the
// stored ones (nothing clears them), then the database is prepared again. Database errors
// reach the caller.
void init_advanced(const QString& api_key = QString(), SuggestionCb suggestion_cb = {});

}  // namespace dernwick
