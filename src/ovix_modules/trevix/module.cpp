#include "trevix/module.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <atomic>
#include <map>
#include <mutex>

#include "trevix/memory.h"
#include "zuvo/application.h"
#include "zuvo/camera.h"
#include "zuvo/clock.h"
#include "zuvo/later_answer.h"
#include "zuvo/log.h"
#include "zuvo/office_word.h"
#include "zuvo/program_runner.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"
#include "zuvo/user_data.h"

namespace trevix {

const char* const BG = "#050810";
const char* const ACCENT = "#e8406a";
const char* const ACCENT2 = "#ff6b9d";
const char* const CYAN = "#00d4ff";
const char* const GOLD = "#ffd060";
const char* const TEXT = "#e8eaf6";
const char* const MUTED = "#6b7394";

namespace {

const char* const FOLDERS[] = {"KESMAR_memory", "KESMAR_face_data", "KESMAR_webcam", "KESMAR_assignments"};

// One of the four folders: where it is, and why it cannot be used (empty when it can).
struct Folder {
    QString path, problem;
};

struct State {
    std::mutex m;
    QString root;
    QString data;  // the user's data folder that holds the four folders
    std::map<std::string, Folder> folders;
    QString module_file;
    QString key;
    // MEM_FILE() for mem_file_dir, once made.
    bool mem_file_made = false;
    QString mem_file, mem_file_dir;
};

State& st() {
    static State s;
    return s;
}

QString dir_under(const QString& root, const char* name) {
    return root.isEmpty() ? QString() : QDir(root).filePath(QLatin1String(name));
}

// With st().m held.
QString folder_locked(const char* name) {
    const State& s = st();
    const auto it = s.folders.find(name);
    return it != s.folders.end() ? it->second.path : dir_under(s.data, name);
}

QString under_data(const char* name) {
    std::lock_guard<std::mutex> l(st().m);
    return folder_locked(name);
}

const char* word(bool b) { return b ? "True" : "False"; }

}  // namespace

namespace {
// Set when the module loaded before the application object: the clipboard and the screen are
// looked at again by the first flags() after it exists.
std::atomic<bool> gui_undecided{false};
std::mutex gui_lock;
}  // namespace

zuvo::LaterAnswer& facility_probe() {
    static zuvo::LaterAnswer p;
    return p;
}

Flags& flags() {
    static Flags f;
    facility_probe().wait();
    if (gui_undecided.load(std::memory_order_acquire) && zuvo::gui_application_exists()) {
        std::lock_guard<std::mutex> l(gui_lock);
        if (gui_undecided.load(std::memory_order_relaxed)) {
            f.CLIP_OK = f.SCREEN_CAPTURE_OK = true;
            gui_undecided.store(false, std::memory_order_release);
        }
    }
    return f;
}

namespace {
std::mutex probe_lock;
bool probe_due = false;  // set by the module's load, taken by the first opencv_ok()
}  // namespace

bool opencv_ok() {
    Flags& f = flags();  // after the load's probes
    std::lock_guard<std::mutex> l(probe_lock);
    if (probe_due) {
        probe_due = false;
        f.OPENCV_OK = zuvo::platform::cameras_available();
    }
    return f.OPENCV_OK;
}

QString _get_root(const QString& module_file) {
    const QString dir = QFileInfo(QFileInfo(module_file).absoluteFilePath()).absolutePath();
    if (QFileInfo(dir).fileName() == QLatin1String("KESMAR_modules")) return QFileInfo(dir).absolutePath();
    return dir;
}

QString _get_root() {
    const QString env = qEnvironmentVariable("ZUVO_TREVIX_ROOT");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    QString file;
    {
        std::lock_guard<std::mutex> l(st().m);
        file = st().module_file;
    }
    if (!file.isEmpty()) return _get_root(file);
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void set_module_file(const QString& path) {
    std::lock_guard<std::mutex> l(st().m);
    st().module_file = path;
}

void init_module(const QString& root, FacilityProbe when) {
    Flags& f = flags();
    {
        // Loading the camera library takes a while and maps much: a child process finds out
        // whether it loads, asked when the flag is first wanted (the session's start, a webcam
        // photo). The window starts it after its first paint (start_camera_check); unstarted, the
        // first ask starts it and waits.
        std::lock_guard<std::mutex> l(probe_lock);
        probe_due = true;
    }
    const bool gui = zuvo::gui_application_exists();
    f.CLIP_OK = gui;
    f.IMAGING_OK = true;
    f.PDF_WRITER_OK = true;
    f.DOCX_OK = true;
    f.SCREEN_CAPTURE_OK = gui;
    {
        std::lock_guard<std::mutex> l(gui_lock);
        gui_undecided.store(!gui, std::memory_order_release);
    }
    // Made here, before the probe's thread: they outlive it at the process's exit.
    zuvo::platform::SyntheticInput& input = zuvo::platform::synthetic_input();
    zuvo::platform::ProgramRunner& runner = zuvo::platform::program_runner();
    zuvo::platform::WordAutomation& word = zuvo::platform::word_automation();
    auto probe = [&f, &input, &runner, &word] {
        f.INPUT_OK = input.available();
        f.OCR_OK = !runner.find(QStringLiteral("tesseract")).isEmpty();
        f.COM_OK = word.available();
    };
    if (when == FacilityProbe::on_a_thread) facility_probe().start(probe);
    else probe();
    set_root(root);
}

void set_root(const QString& root) {
    const QString abs = QDir(root).absolutePath();
    const QString data = zuvo::user_data_dir();
    // The folders are this user's own; ones left beside the program by an older build move in.
    std::map<std::string, Folder> folders;
    for (const char* name : FOLDERS) {
        QString error;
        const QString dir = zuvo::user_data_folder(QLatin1String(name), abs, QStringLiteral("[KESMARFeatures v2]"), &error);
        folders[name] = dir.isEmpty() ? Folder{dir_under(data, name), error} : Folder{dir, QString()};
        if (dir.isEmpty()) zuvo::log_line(QStringLiteral("[KESMARFeatures v2]"), error);
    }
    std::lock_guard<std::mutex> l(st().m);
    st().root = abs;
    st().data = data;
    st().folders = std::move(folders);
}

QString ROOT_PATH() {
    std::lock_guard<std::mutex> l(st().m);
    return st().root;
}
QString DATA_PATH() {
    std::lock_guard<std::mutex> l(st().m);
    return st().data;
}
QString MEM_DIR() { return under_data("KESMAR_memory"); }
QString FACE_DIR() { return under_data("KESMAR_face_data"); }
QString CAM_DIR() { return under_data("KESMAR_webcam"); }
QString ASSIGN_DIR() { return under_data("KESMAR_assignments"); }
QString MEM_FILE() {
    // Asked at every add to the life memory (the live session's tool notes): made once per folder.
    State& s = st();
    std::lock_guard<std::mutex> l(s.m);
    const QString dir = folder_locked("KESMAR_memory");
    if (!s.mem_file_made || s.mem_file_dir != dir) {
        s.mem_file = QDir(dir).filePath(QStringLiteral("life_memory.json"));
        s.mem_file_dir = dir;
        s.mem_file_made = true;
    }
    return s.mem_file;
}
QString PROFILES_FILE() { return QDir(FACE_DIR()).filePath(QStringLiteral("user_profiles.json")); }

QString folder_problem(const QString& dir) {
    std::lock_guard<std::mutex> l(st().m);
    for (const auto& [name, f] : st().folders)
        if (f.path == dir) return f.problem;
    return QString();
}

void need_folder(const QString& dir) {
    const QString problem = folder_problem(dir);
    if (!problem.isEmpty()) throw std::runtime_error(zuvo::u8(problem));
    if (!QDir().mkpath(dir)) throw std::runtime_error("cannot create " + zuvo::u8(dir));
}

QString api_key() {
    std::lock_guard<std::mutex> l(st().m);
    return st().key;
}

void set_api_key(const QString& key) {
    if (!key.isEmpty()) zuvo::register_secret(key);
    std::lock_guard<std::mutex> l(st().m);
    st().key = key;
}

void init_advanced_features(const QString& key) {
    if (!key.isEmpty()) set_api_key(key);
    KESMARMemory::load();
    FaceProfiles::load();
    const Flags& f = flags();
    const QString tag = QStringLiteral("[KESMARFeatures v2]");
    zuvo::log_line(tag, QStringLiteral("Root:") + QDir::toNativeSeparators(ROOT_PATH()));
    zuvo::log_line(tag, QStringLiteral("OpenCV:%1 XTest:%2 OCR:%3 RL:%4")
                            .arg(word(opencv_ok()), word(f.INPUT_OK), word(f.OCR_OK), word(f.PDF_WRITER_OK)));
}

void on_gui_thread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() == QThread::currentThread()) {
        fn();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

QString time_stamp() {
    const double now = zuvo::clock().wall();
    return QDateTime::fromMSecsSinceEpoch(qint64(now * 1000)).toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString py_str(const Json& v) {
    if (v.is_string()) return zuvo::qs(v.get<std::string>());
    if (v.is_null()) return QStringLiteral("None");
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.is_number_float()) return zuvo::qs(zuvo::py_float(v.get<double>()));
    if (v.is_number()) return zuvo::qs(v.dump());
    return zuvo::qs(v.dump());
}

QString need_text(const Json& v, const char* what) {
    if (!v.is_string())
        throw TypeError(std::string(what) + " must be str, not " +
                        (v.is_null() ? "NoneType" : v.is_boolean() ? "bool" : v.is_number_integer() ? "int"
                                                    : v.is_number() ? "float" : v.is_array() ? "list" : "dict"));
    return zuvo::qs(v.get<std::string>());
}

}  // namespace trevix
