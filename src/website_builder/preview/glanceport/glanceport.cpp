#include "glanceport/glanceport.h"
#include "glanceport/ops.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>
#include <arpa/inet.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "zuvo/log.h"
#include "zuvo/text.h"

namespace glanceport {
namespace {

const QString kTag = QStringLiteral("[Preview]");
constexpr int kFallbackPort = 8080;
constexpr int kBrowserDelayMs = 800;

// Connections are served side by side: one that sends its request slowly (a browser's
// speculative connection) waits out its read time-out without holding up the others.
constexpr size_t kServingThreads = 8;

struct Preview {
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

struct Registry {
    std::mutex m;
    std::map<QString, std::shared_ptr<Preview>> active;
    int start = 8000;
    int end = 8100;
};

// Lives until the process ends; serving threads never hold it up.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

void open_browser_later(const QString& address) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [address]() {
            QTimer::singleShot(kBrowserDelayMs, QCoreApplication::instance(),
                               [address]() { QDesktopServices::openUrl(QUrl(address)); });
        },
        Qt::QueuedConnection);
}

}  // namespace

bool request_inside(const QString& root, const std::string& request_path) {
    // The file server opens the path only up to a NUL ("%00"), which the check below would not
    // see: such a path is refused.
    if (request_path.find('\0') != std::string::npos) return false;
    QString rel = zuvo::qs(request_path);
    QString path = root + rel;
    QFileInfo fi(path);
    if (fi.isDir()) fi = QFileInfo(QDir(path).filePath(QStringLiteral("index.html")));
    if (!fi.exists()) return true;  // the file handler answers 404
    const QString real = fi.canonicalFilePath();
    return !real.isEmpty() && real.startsWith(root + QLatin1Char('/'));
}

void set_port_range(int start, int end) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    r.start = start;
    r.end = end;
}

int _find_free_port(int start, int end) {
    for (int port = start; port < end; ++port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) continue;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (bound) return port;
    }
    return kFallbackPort;
}

void stop_preview(const QString& project_name) {
    std::shared_ptr<Preview> p;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.m);
        auto it = r.active.find(project_name);
        if (it == r.active.end()) return;
        p = it->second;
        r.active.erase(it);
    }
    try {
        p->server.stop();
        if (p->thread.joinable()) p->thread.join();
    } catch (...) {
        // the preview is out of the table either way; stopping is best effort
    }
}

int preview_port(const QString& project_name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    auto it = r.active.find(project_name);
    return it == r.active.end() ? 0 : it->second->port;
}

QString start_preview(const QString& project_dir, const QString& project_name) {
    stop_preview(project_name);
    const QFileInfo dir(project_dir);
    if (!dir.isDir()) {
        zuvo::log_line(kTag, QStringLiteral("folder not found for '") + project_name + QStringLiteral("': ") + project_dir);
        return QString();
    }
    const QString root = dir.canonicalFilePath();

    int start = 8000, end = 8100;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.m);
        start = r.start;
        end = r.end;
    }

    auto p = std::make_shared<Preview>();
    httplib::Server& s = p->server;
    s.new_task_queue = [] { return new httplib::ThreadPool(kServingThreads); };
    // Address reuse for a restart on the same port, but never a port shared with a listener
    // (the library's default also sets SO_REUSEPORT).
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_keep_alive_max_count(1);
    s.set_read_timeout(5, 0);
    s.set_write_timeout(5, 0);
    if (!s.set_mount_point("/", zuvo::u8(root))) {
        zuvo::log_line(kTag, QStringLiteral("folder cannot be served for '") + project_name + QStringLiteral("'"));
        return QString();
    }
    s.set_pre_routing_handler([root](const httplib::Request& req, httplib::Response& res) {
        if (request_inside(root, req.path)) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 404;
        return httplib::Server::HandlerResponse::Handled;
    });

    // Binding here, not on the serving thread, leaves no gap in which another start could take
    // the port or miss this server in the registry.
    std::vector<int> ports;
    for (int port = start; port < end; ++port) ports.push_back(port);
    ports.push_back(kFallbackPort);
    for (int port : ports) {
        if (s.bind_to_port("127.0.0.1", port)) {
            p->port = port;
            break;
        }
    }
    if (!p->port) {
        zuvo::log_line(kTag, QStringLiteral("no free port for '") + project_name + QStringLiteral("'"));
        return QString();
    }

    p->thread = std::thread([p]() { p->server.listen_after_bind(); });
    // Until the loop has begun a shutdown would be lost; it begins at once.
    for (int i = 0; i < 2000 && !s.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.m);
        auto& slot = r.active[project_name];
        if (slot) {
            // Another start of the same project got in between: the later one stays.
            std::shared_ptr<Preview> old = slot;
            slot = p;
            std::thread([old]() {
                old->server.stop();
                if (old->thread.joinable()) old->thread.join();
            }).detach();
        } else {
            slot = p;
        }
    }

    const QString address = QStringLiteral("http://localhost:") + QString::number(p->port);
    open_browser_later(address);
    zuvo::log_line(kTag, address);
    return address;
}

}  // namespace glanceport

namespace {
const glanceport::Ops OPS = {glanceport::OPS_VERSION, &glanceport::set_port_range, &glanceport::start_preview};
}  // namespace

extern "C" Q_DECL_EXPORT const glanceport::Ops* glanceport_ops() { return &OPS; }
