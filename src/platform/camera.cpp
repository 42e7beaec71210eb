#include "zuvo/camera.h"
#include "zuvo/library_beside.h"

#include <QFileInfo>
#include <QLibrary>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include <dlfcn.h>
#ifndef _WIN32
#include <fcntl.h>
#include <link.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace zuvo::platform {

QImage CameraFrame::to_image(bool mirror) const {
    if (empty()) return QImage();
    QImage img(width, height, QImage::Format_RGB888);
    const auto* src = reinterpret_cast<const uchar*>(bgr.constData());
    for (int y = 0; y < height; ++y) {
        const uchar* row = src + size_t(y) * size_t(width) * 3;
        uchar* out = img.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const uchar* p = row + size_t(mirror ? width - 1 - x : x) * 3;
            out[x * 3 + 0] = p[2];
            out[x * 3 + 1] = p[1];
            out[x * 3 + 2] = p[0];
        }
    }
    return img;
}

CameraFrame CameraFrame::from_image(const QImage& image) {
    CameraFrame f;
    if (image.isNull()) return f;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    f.width = rgb.width();
    f.height = rgb.height();
    f.bgr.resize(3 * f.width * f.height);
    auto* out = reinterpret_cast<uchar*>(f.bgr.data());
    for (int y = 0; y < f.height; ++y) {
        const uchar* in = rgb.constScanLine(y);
        for (int x = 0; x < f.width; ++x) {
            out[0] = in[x * 3 + 2];
            out[1] = in[x * 3 + 1];
            out[2] = in[x * 3 + 0];
            out += 3;
        }
    }
    return f;
}

double fourcc(const char code[4]) {
    const auto c = [&](int i) { return quint32(quint8(code[i])); };
    return double(c(0) | (c(1) << 8) | (c(2) << 16) | (c(3) << 24));
}

namespace {

class NoDevice : public CameraDevice {
public:
    bool is_opened() override { return false; }
    bool read(CameraFrame& frame) override {
        frame = CameraFrame();
        return false;
    }
    bool set(CameraProperty, double) override { return false; }
    double get(CameraProperty) override { return 0; }
    void release() override {}
};

// Where the capture library cannot be loaded: nothing ever opens.
class UnavailableCameras : public CameraSystem {
public:
    explicit UnavailableCameras(QString why) : why_(std::move(why)) {}
    bool available() override { return false; }
    QString backend_name() const override { return why_; }
    std::unique_ptr<CameraDevice> open(int, CaptureBackend) override { return std::make_unique<NoDevice>(); }
    std::unique_ptr<CameraDevice> open_file(const QString&) override { return std::make_unique<NoDevice>(); }

private:
    QString why_;
};

// The folder this library was loaded from; the backend library sits beside it.
QString backend_folder() { return library_folder(reinterpret_cast<const void*>(&backend_folder)); }

std::atomic<CameraSystem*> installed_cameras{nullptr};
std::atomic<CameraSystem*> loaded{nullptr};  // the system cameras, once made

QString backend_file() { return backend_folder() + QStringLiteral("/libzuvo_camera_opencv"); }

#ifndef _WIN32
// The dynamic loader this process runs under (its PT_INTERP), empty when there is none.
std::string loader_path() {
    struct Find {
        ElfW(Addr) base;
        std::string path;
    } find{ElfW(Addr)(getauxval(AT_BASE)), {}};
    if (!find.base) return {};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* f = static_cast<Find*>(data);
            if (info->dlpi_addr != f->base || !info->dlpi_name || !*info->dlpi_name) return 0;
            f->path = info->dlpi_name;
            return 1;
        },
        &find);
    return find.path;
}

// The child that answers whether the backend loads: `ld.so --list <backend>` maps the library
// and everything it needs, resolves nothing and runs no code of theirs; it exits 0 when all of
// them were found, and says on its error output when a symbol version they need is missing.
struct Check {
    std::mutex mutex;
    pid_t pid = 0;
    int errors = -1;  // read end of the child's error output
};

Check& camera_check() {
    static Check c;
    return c;
}

void spawn_check(Check& c) {
    c.pid = 0;
    const std::string loader = loader_path();
    if (loader.empty()) return;
    const std::string library = (backend_file() + QStringLiteral(".so")).toStdString();
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        close(err[0]);
        close(err[1]);
        return;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string list = "--list";
    char* argv[] = {const_cast<char*>(loader.c_str()), list.data(), const_cast<char*>(library.c_str()), nullptr};
    pid_t pid = 0;
    const bool ok = posix_spawn(&pid, loader.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    if (!ok) {
        close(err[0]);
        return;
    }
    c.pid = pid;
    c.errors = err[0];
}

// The child's answer: 1 loads, 0 does not, -1 no answer (not run, killed, out of time).
int check_answer(Check& c) {
    using namespace std::chrono;
    const auto give_up = steady_clock::now() + seconds(10);
    int status = 0;
    bool ended = false;
    std::string said;
    while (!ended) {
        const pid_t r = waitpid(c.pid, &status, WNOHANG);
        ended = r == c.pid || (r < 0 && errno != EINTR);
        if (r < 0 && ended) status = -1;  // reaped elsewhere: no answer
        if (!ended && steady_clock::now() > give_up) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            status = -1;
            ended = true;
        }
        if (!ended) std::this_thread::sleep_for(milliseconds(1));
    }
    // What the loader printed is small and is all in the pipe once the child has ended.
    fcntl(c.errors, F_SETFL, O_NONBLOCK);
    char buf[4096];
    for (ssize_t n; (n = read(c.errors, buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    close(c.errors);
    c.errors = -1;
    c.pid = 0;
    if (status == -1 || !WIFEXITED(status)) return -1;
    // "version `X' not found" leaves the exit status 0; a load here would fail on it.
    return WEXITSTATUS(status) == 0 && said.find("not found") == std::string::npos ? 1 : 0;
}

#else
// No loader to ask: the backend is loaded to answer.
struct Check {
    std::mutex mutex;
    int pid = 0;
};
Check& camera_check() {
    static Check c;
    return c;
}
void spawn_check(Check&) {}
int check_answer(Check&) { return -1; }
#endif

}  // namespace

std::unique_ptr<CameraSystem> make_opencv_cameras() {
    using Factory = CameraSystem* (*)();
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // Kept loaded for the life of the process: devices and systems made by it live on.
    static QLibrary* lib = nullptr;
    if (!lib) {
        lib = new QLibrary(backend_file());
        lib->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    }
    if (!lib->isLoaded() && !lib->load())
        return std::make_unique<UnavailableCameras>(QStringLiteral("OpenCV camera backend not loaded: ") + lib->errorString());
    const auto make = reinterpret_cast<Factory>(lib->resolve("zuvo_make_opencv_cameras"));
    if (!make) return std::make_unique<UnavailableCameras>(QStringLiteral("OpenCV camera backend is incomplete"));
    return std::unique_ptr<CameraSystem>(make());
}

CameraSystem& cameras() {
    if (CameraSystem* c = installed_cameras.load()) return *c;
    static std::unique_ptr<CameraSystem> system = [] {
        auto made = make_opencv_cameras();
        loaded.store(made.get());
        return made;
    }();
    return *system;
}

void start_camera_check() {
    if (installed_cameras.load() || loaded.load()) return;
    Check& c = camera_check();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.pid <= 0) spawn_check(c);
}

bool cameras_available() {
    int answer = -1;
    {
        // A check started before a test installed its cameras is still reaped.
        Check& c = camera_check();
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.pid <= 0 && !installed_cameras.load() && !loaded.load()) spawn_check(c);
        if (c.pid > 0) answer = check_answer(c);
    }
    if (CameraSystem* c = installed_cameras.load()) return c->available();
    if (CameraSystem* c = loaded.load()) return c->available();
    if (answer >= 0) return answer == 1;
    return cameras().available();
}

void set_cameras(CameraSystem* system) { installed_cameras.store(system); }

}  // namespace zuvo::platform
