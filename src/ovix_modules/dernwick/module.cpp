#include "dernwick/module.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <mutex>
#include <stdexcept>

#include "dernwick/memory.h"
#include "dernwick/screen.h"
#include "dernwick/tasks.h"
#include "zuvo/application.h"
#include "zuvo/clock.h"
#include "zuvo/error.h"
#include "zuvo/later_answer.h"
#include "zuvo/log.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"
#include "zuvo/user_data.h"

namespace dernwick {

namespace {

struct State {
    std::mutex mutex;
    Facilities facilities;
    bool has_tess = false;
    QString tess_cmd;
    QString api_key;
    SuggestionCb suggestion_cb;
    QString session_id;
    // Loaded before the application object: the screen is looked at by the first facilities()
    // after it exists.
    bool screen_undecided = false;
};

State& state() {
    static State* s = new State;  // lives to the end of the process, pool jobs included
    return *s;
}

bool input_available() {
    try {
        return zuvo::platform::synthetic_input().available();
    } catch (...) {
        return false;
    }
}

// HAS_GUI too when `input`.
Facilities probe(bool input) {
    Facilities f;
    f.HAS_REQUESTS = true;  // the HTTP client is built in
    f.HAS_IMAGING = true;   // QImage
    if (input) f.HAS_GUI = input_available();
    f.HAS_SCREEN_CAPTURE = zuvo::gui_application_exists() && QGuiApplication::primaryScreen();
    f.HAS_ARRAYS = true;    // OpenCV
    return f;
}

}  // namespace

zuvo::LaterAnswer& input_probe() {
    static zuvo::LaterAnswer p;
    return p;
}

Facilities facilities() {
    input_probe().wait();
    std::lock_guard<std::mutex> lock(state().mutex);
    State& s = state();
    if (s.screen_undecided && zuvo::gui_application_exists()) {
        s.facilities.HAS_SCREEN_CAPTURE = QGuiApplication::primaryScreen() != nullptr;
        s.screen_undecided = false;
    }
    return s.facilities;
}

void set_facilities(const Facilities& f) {
    input_probe().wait();
    std::lock_guard<std::mutex> lock(state().mutex);
    state().facilities = f;
    state().screen_undecided = false;
}

bool HAS_TESS() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().has_tess;
}

QString TESS_CMD() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().tess_cmd;
}

void set_tesseract(bool found, const QString& command) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().has_tess = found;
    state().tess_cmd = command;
}

QString GEMINI_API_KEY() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().api_key;
}

void _set_api_key(const QString& key) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().api_key = key;
}

SuggestionCb _suggestion_cb() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().suggestion_cb;
}

QString _session_id() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().session_id;
}

namespace {

// The memory database's open of a load set-up that runs on a thread.
zuvo::LaterAnswer& memory_open() {
    static auto* o = new zuvo::LaterAnswer;  // its thread may outlive the statics
    return *o;
}

void open_memory_on_a_thread() {
    memory_open().start([] {
        try {
            _init_db();
        } catch (...) {
            // The line the main module's load prints for a failed start-up of this module.
            zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("dernwick start-up failed: ") +
                                                         zuvo::scrub_secrets(zuvo::describe_exception(std::current_exception())));
        }
    });
}

}  // namespace

void await_memory_open() { memory_open().wait(); }

void set_memory_open_hook(std::function<void()> hook) { memory_open().set_hook(std::move(hook)); }

void load_setup(MemoryOpen open) {
    input_probe().wait();  // an earlier set-up's
    const bool later = open == MemoryOpen::on_a_thread;
    const Facilities found = probe(!later);
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().facilities = found;
        state().screen_undecided = !zuvo::gui_application_exists();
        state().has_tess = false;
        state().tess_cmd.clear();
    }
    if (later) {
        zuvo::platform::synthetic_input();  // made before the thread: it outlives it at exit
        input_probe().start([] {
            const bool gui = input_available();
            std::lock_guard<std::mutex> lock(state().mutex);
            state().facilities.HAS_GUI = gui;
        });
    }
    _setup_tesseract();
    for (const QString& dir : {BASE_DIR(), MEMORY_DIR(), TASKS_DIR(), DEBUG_DIR()})
        if (!zuvo::make_private_folder(dir, QStringLiteral("[KESMARFeatures v2]")))
            throw std::runtime_error(zuvo::u8(QStringLiteral("cannot create the folder ") + dir));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(qint64(zuvo::clock().wall() * 1000.0), Qt::LocalTime);
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().session_id = now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    }
    if (open == MemoryOpen::on_a_thread) open_memory_on_a_thread();
    else _init_db();
}

void init_advanced(const QString& api_key, SuggestionCb suggestion_cb) {
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (!api_key.isEmpty()) {
            state().api_key = api_key;
            zuvo::register_secret(api_key);
        }
        if (suggestion_cb) state().suggestion_cb = std::move(suggestion_cb);
    }
    // After the load's own open: a damaged database is kept aside by one of them.
    await_memory_open();
    _init_db();
    _ensure_imaging();
    _ensure_ocr_binding();
    if (!HAS_TESS()) zuvo::log_line(QStringLiteral("[OCR]"), QStringLiteral("Tesseract not found. Run: ocr_install() tool"));
}

}  // namespace dernwick
