// Desktop location context: the shared record, the foreground-window and Excel queries, the
// clipboard write, get_current_location and the one location watcher.
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "internal.h"
#include "quorvane.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/office_automation.h"
#include "zuvo/office_excel.h"
#include "zuvo/system_query.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace quorvane {

using zuvo::qs;
using zuvo::u8;

namespace {
std::mutex record_mutex;
Json record = Json::object();

const char* const DOC_EXTENSIONS[] = {".xlsx", ".xls", ".xlsm", ".docx", ".doc", ".pptx", ".ppt", ".pdf", ".txt"};
const char* const TITLE_SUFFIXES[] = {" - Microsoft Excel", " - Excel", " - Microsoft Word", " - Word", " - PowerPoint",
                                      " - Microsoft PowerPoint", " - Adobe Acrobat", " - Notepad", " - Notepad++"};

bool is_document(const QString& path) {
    const QString kind = kind_text(path);
    for (const char* e : DOC_EXTENSIONS)
        if (kind == QLatin1String(e)) return true;
    return false;
}

// A label padded to 19 code points.
QString label(const QString& text) {
    QString out = text;
    while (zuvo::len_chars(out) < 19) out += QLatin1Char(' ');
    return out;
}
}  // namespace

void reset_location_state() {
    Json r = Json::object();
    r["active_app"] = "";
    r["active_file"] = "";
    r["active_folder"] = "";
    r["active_window"] = "";
    r["excel_cell"] = "A1";
    r["excel_sheet"] = "Sheet1";
    r["word_page"] = 1;
    r["last_update"] = 0;
    std::lock_guard<std::mutex> lock(record_mutex);
    record = std::move(r);
}

Json location_get(const std::string& field) {
    std::lock_guard<std::mutex> lock(record_mutex);
    const auto it = record.find(field);
    return it == record.end() ? Json("") : *it;
}

void location_set(const std::string& field, const Json& value) {
    std::lock_guard<std::mutex> lock(record_mutex);
    record[field] = value;
}

Json location_snapshot() {
    std::lock_guard<std::mutex> lock(record_mutex);
    return record;
}

namespace {
QString text_field(const char* field) {
    const Json v = location_get(field);
    return v.is_string() ? qs(v.get<std::string>()) : QString();
}
}  // namespace

WindowInfoMap _get_active_window_info() {
    namespace p = zuvo::platform;
    WindowInfoMap info;
    if (!frame().has.windows) return info;
    try {
        const auto active = p::window_system().active();
        if (!active) return info;
        info.title = active->title;
        try {
            if (frame().has.procinfo && active->pid > 0) {
                info.app = QFileInfo(p::system_query().process_exe(active->pid)).fileName().toLower();
                for (const QString& f : p::system_query().open_files(active->pid)) {
                    if (is_document(f)) {
                        info.file = f;
                        info.folder = folder_part(f);
                        break;
                    }
                }
            }
        } catch (const std::exception&) {
            // the title below may still name the document
        }
        if (info.file.isEmpty()) {
            for (const char* s : TITLE_SUFFIXES) {
                const int at = info.title.indexOf(QString::fromUtf8(s));
                if (at < 0) continue;
                const QString name = zuvo::strip(info.title.left(at));
                if (!name.isEmpty() && !name.startsWith(QStringLiteral("Microsoft"))) info.file = name;
                break;
            }
        }
        if (info.folder.isEmpty() && frame().has.office_automation) {
            for (const QString& loc : p::office_automation().shell_window_locations()) {
                if (loc.isEmpty() || !loc.startsWith(QStringLiteral("file:///"))) continue;
                const QString rest = loc.mid(8);
                QString path = QUrl::fromPercentEncoding(rest.toUtf8());
                // A drive path ("C:/…") keeps its form; a POSIX one gets its root back.
                if (!(path.size() >= 2 && path[1] == QLatin1Char(':'))) path.prepend(QLatin1Char('/'));
                info.folder = path;
                break;
            }
        }
    } catch (const std::exception&) {
        // what was found so far is the answer
    }
    return info;
}

QString _get_excel_active_cell() {
    const QString stored = text_field("excel_cell");
    if (!frame().has.office_automation) return stored;
    try {
        // Only an Excel that already runs is asked; none is started here.
        const auto app = zuvo::platform::excel_automation().attach();
        if (!app) return stored;
        const auto cell = app->active_cell();
        const auto sheet = app->active_sheet();
        if (!cell || !sheet) return stored;
        const QString address = cell->address().remove(QLatin1Char('$'));
        const QString name = sheet->name();
        location_set("excel_cell", u8(address));
        location_set("excel_sheet", u8(name));
        return name + QLatin1Char('!') + address;
    } catch (const std::exception&) {
        return stored;
    }
}

void _set_clipboard(const QString& text) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    auto put = [text] {
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
    };
    if (QThread::currentThread() == app->thread())
        put();
    else
        QMetaObject::invokeMethod(app, put, Qt::BlockingQueuedConnection);
}

namespace {
void write_window_fields(const WindowInfoMap& info) {
    location_set("active_window", u8(info.title));
    location_set("active_app", u8(info.app));
    location_set("active_file", u8(info.file));
    location_set("active_folder", u8(info.folder));
    location_set("last_update", zuvo::clock().wall());
}
}  // namespace

QString get_current_location_text() {
    const WindowInfoMap info = _get_active_window_info();
    write_window_fields(info);
    QStringList lines{QStringLiteral("📍 Current Location:")};
    if (!info.title.isEmpty()) lines << label(QStringLiteral("  🪟 Active Window:")) + info.title;
    if (!info.app.isEmpty()) lines << label(QStringLiteral("  💻 Application:")) + info.app;
    if (!info.file.isEmpty()) lines << label(QStringLiteral("  📄 File:")) + info.file;
    if (!info.folder.isEmpty()) lines << label(QStringLiteral("  📁 Folder:")) + info.folder;
    if (info.app.contains(QStringLiteral("excel")) || info.title.toLower().contains(QStringLiteral("excel"))) {
        const QString cell = _get_excel_active_cell();
        if (!cell.isEmpty()) {
            lines << label(QStringLiteral("  📊 Excel Cell:")) + cell;
            location_set("excel_cell", u8(cell));
        }
    }
    if (lines.size() == 1) lines << QStringLiteral("  ℹ️  Koi active file/folder nahi mila");
    return lines.join(QLatin1Char('\n'));
}

// ---- the watcher --------------------------------------------------------------------------

namespace {
struct WatcherState {
    std::mutex m;
    std::condition_variable cv;
    std::thread thread;
    bool stop = false;
    bool restart = false;
    bool running = false;
    double interval = 5;
    double last_pass = -1e18;  // monotonic time of the last pass
    int passes = 0;
};

WatcherState& ws() {
    static WatcherState* s = new WatcherState();  // lives to the end of the process
    return *s;
}

void watcher_pass() {
    const WindowInfoMap info = _get_active_window_info();
    write_window_fields(info);
    if (info.app.toLower().contains(QStringLiteral("excel"))) _get_excel_active_cell();
}

// Waits until monotonic time `due`, a restart or a stop; false when told to stop.
bool wait_until_due(std::unique_lock<std::mutex>& lock, WatcherState& s, double due, bool stop_on_restart) {
    while (!s.stop && !(stop_on_restart && s.restart)) {
        const double left = due - zuvo::clock().monotonic();
        if (left <= 0) return true;
        s.cv.wait_for(lock, std::chrono::duration<double>(left));
    }
    return false;
}

void watcher_main() {
    WatcherState& s = ws();
    std::unique_lock<std::mutex> lock(s.m);
    while (!s.stop) {
        s.restart = false;
        // Passes stay at least a second apart, across restarts too.
        if (!wait_until_due(lock, s, s.last_pass + 1.0, false)) break;
        lock.unlock();
        try {
            watcher_pass();
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("location watch: ") + QString::fromUtf8(e.what()));
        }
        lock.lock();
        s.last_pass = zuvo::clock().monotonic();
        ++s.passes;
        s.cv.notify_all();
        const double every = std::max(1.0, s.interval);
        wait_until_due(lock, s, s.last_pass + every, true);
    }
    s.running = false;
    s.cv.notify_all();
}
}  // namespace

LocationWatcher& LocationWatcher::instance() {
    static LocationWatcher* w = new LocationWatcher();
    return *w;
}

LocationWatcher::~LocationWatcher() = default;

void LocationWatcher::start(double interval_seconds) {
    WatcherState& s = ws();
    std::unique_lock<std::mutex> lock(s.m);
    s.interval = interval_seconds;
    if (s.running) {
        s.restart = true;
        s.cv.notify_all();
        return;
    }
    if (s.thread.joinable()) s.thread.join();
    s.stop = false;
    s.restart = false;
    s.running = true;
    s.thread = std::thread(watcher_main);
}

void LocationWatcher::stop() {
    WatcherState& s = ws();
    std::unique_lock<std::mutex> lock(s.m);
    if (!s.running && !s.thread.joinable()) return;
    s.stop = true;
    s.cv.notify_all();
    std::thread t = std::move(s.thread);
    lock.unlock();
    if (t.joinable()) t.join();
    lock.lock();
    s.passes = 0;
    s.last_pass = -1e18;
}

bool LocationWatcher::running() const {
    WatcherState& s = ws();
    std::lock_guard<std::mutex> lock(s.m);
    return s.running;
}

int LocationWatcher::passes() const {
    WatcherState& s = ws();
    std::lock_guard<std::mutex> lock(s.m);
    return s.passes;
}

void LocationWatcher::wake() {
    WatcherState& s = ws();
    std::lock_guard<std::mutex> lock(s.m);
    s.cv.notify_all();
}

void location_refresh_once() {
    try {
        watcher_pass();
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("location watch: ") + QString::fromUtf8(e.what()));
    }
}

QString watch_location_realtime(long long interval_seconds) {
    LocationWatcher::instance().start(double(interval_seconds));
    return QStringLiteral("✅ Location tracking shuru hua — har ") + QString::number(interval_seconds) + QStringLiteral("s mein update");
}

}  // namespace quorvane
