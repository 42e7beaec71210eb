#include "glanceport/glanceport.h"
#include "glanceport/ops.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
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

// One deadline for a whole request head, as a web server's client header time-out: a client
// that sends its head a byte at a time is closed when it runs out, however often bytes come.
constexpr int kHeadTimeoutMs = 10000;
// Writing one answer: a client that reads it a byte at a time is let go after this.
constexpr int kAnswerTimeoutMs = 60000;
// Connections open at once; the oldest one still waiting for its head goes to make room.
constexpr int kMaxOpen = 64;
constexpr size_t kServingThreads = 4;
constexpr size_t kHeadMaxBytes = 16 * 1024;

using Steady = std::chrono::steady_clock;

int left_ms(Steady::time_point deadline) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    return ms <= 0 ? 0 : int(std::min<long long>(ms, 1 << 30));
}

// Waits for `events` on the socket until the deadline; false when it passed or the socket failed.
bool wait_for(int fd, short events, Steady::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, left_ms(deadline));
        if (n > 0) return !(p.revents & POLLNVAL);
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A served connection: the head bytes gathered by the poller first, then the socket, every read
// under the head's deadline and every write under the answer's.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int fd, std::string head, Steady::time_point read_by, Steady::time_point write_by)
        : fd_(fd), head_(std::move(head)), read_by_(read_by), write_by_(write_by) {}

    bool is_readable() const override { return at_ < head_.size() || wait_for(fd_, POLLIN, read_by_); }
    bool is_writable() const override { return wait_for(fd_, POLLOUT, write_by_); }

    ssize_t read(char* ptr, size_t size) override {
        if (at_ < head_.size()) {
            const size_t n = std::min(size, head_.size() - at_);
            std::memcpy(ptr, head_.data() + at_, n);
            at_ += n;
            return ssize_t(n);
        }
        for (;;) {
            if (!wait_for(fd_, POLLIN, read_by_)) return -1;
            const ssize_t n = ::recv(fd_, ptr, size, 0);
            if (n >= 0) return n;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        }
    }
    ssize_t write(const char* ptr, size_t size) override {
        for (;;) {
            if (!wait_for(fd_, POLLOUT, write_by_)) return -1;
            const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
            if (n >= 0) return n;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    void address(bool local, std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        const int r = local ? ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len)
                            : ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        if (r != 0 || a.ss_family != AF_INET) return;
        const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
        char buf[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf)) ip = buf;
        port = ntohs(in->sin_port);
    }

    int fd_;
    std::string head_;
    size_t at_ = 0;
    Steady::time_point read_by_, write_by_;
};

// Runs the accept loop's hand-over at once, on the listening thread: the server below takes the
// socket from there, so no connection ever waits in a queue holding its descriptor.
struct AtOnce : httplib::TaskQueue {
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

struct Limits {
    int head_ms = kHeadTimeoutMs;
    int max_open = kMaxOpen;
};

// The file server with its own connection handling: one poller gathers the heads of every open
// connection side by side, each under its deadline, and a few threads answer complete heads.
// Nothing a client does (sending slowly, sending nothing, reading slowly) holds a thread or a
// descriptor for longer than its deadline, and closing never waits on a client.
class PreviewServer : public httplib::Server {
public:
    explicit PreviewServer(Limits limits) : limits_(limits) {
        new_task_queue = [] { return new AtOnce; };
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        poller_ = std::thread([this] { poll_loop(); });
        for (size_t i = 0; i < kServingThreads; ++i) workers_.emplace_back([this] { work_loop(); });
    }
    ~PreviewServer() override { close_all(); }

    // Every connection is cut and every thread joined; the listening loop has ended before.
    void close_all() {
        {
            std::lock_guard<std::mutex> l(m_);
            if (closed_) return;
            closed_ = true;
            for (int fd : serving_) ::shutdown(fd, SHUT_RDWR);
        }
        ready_cv_.notify_all();
        wake();
        if (poller_.joinable()) poller_.join();
        for (std::thread& t : workers_)
            if (t.joinable()) t.join();
        std::lock_guard<std::mutex> l(m_);
        for (Waiting& w : ready_) ::close(w.fd);
        ready_.clear();
        if (wake_ >= 0) ::close(wake_);
        wake_ = -1;
    }

private:
    struct Waiting {
        int fd = -1;
        quint64 seq = 0;
        Steady::time_point head_by;
        std::string head;
        bool evicted = false;
    };

    // Called by the accept loop for every new connection.
    bool process_and_close_socket(socket_t sock) override {
        std::lock_guard<std::mutex> l(m_);
        if (closed_) {
            ::close(sock);
            return false;
        }
        if (open_ >= limits_.max_open) {
            // Make room by the oldest connection still waiting for its head; when every open
            // one is being answered, the newcomer is turned away.
            Waiting* oldest = nullptr;
            for (auto& [fd, w] : waiting_)
                if (!w.evicted && (!oldest || w.seq < oldest->seq)) oldest = &w;
            if (!oldest) {
                ::close(sock);
                return false;
            }
            oldest->evicted = true;
            ::shutdown(oldest->fd, SHUT_RDWR);
            --open_;
        }
        const int flags = ::fcntl(sock, F_GETFL, 0);
        ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
        Waiting w;
        w.fd = sock;
        w.seq = ++seq_;
        w.head_by = Steady::now() + std::chrono::milliseconds(limits_.head_ms);
        waiting_[sock] = std::move(w);
        ++open_;
        wake();
        return true;
    }

    void wake() {
        if (wake_ < 0) return;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }

    // Closes a connection that waits for its head (the poller's thread only).
    void drop(std::map<int, Waiting>::iterator it) {
        if (!it->second.evicted) --open_;
        ::close(it->first);
        waiting_.erase(it);
    }

    void poll_loop() {
        std::vector<pollfd> fds;
        for (;;) {
            int timeout = -1;
            {
                std::lock_guard<std::mutex> l(m_);
                if (closed_) {
                    while (!waiting_.empty()) drop(waiting_.begin());
                    return;
                }
                fds.assign(1, pollfd{wake_, POLLIN, 0});
                const Steady::time_point now = Steady::now();
                for (auto it = waiting_.begin(); it != waiting_.end();) {
                    auto next = std::next(it);
                    if (it->second.evicted || it->second.head_by <= now) {
                        drop(it);  // out of time, or made room for a newer one
                    } else {
                        fds.push_back(pollfd{it->first, POLLIN, 0});
                        const int ms = left_ms(it->second.head_by) + 1;
                        timeout = timeout < 0 ? ms : std::min(timeout, ms);
                    }
                    it = next;
                }
            }
            const int n = ::poll(fds.data(), nfds_t(fds.size()), timeout);
            if (n < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (n <= 0) continue;
            if (fds[0].revents) {
                uint64_t v = 0;
                [[maybe_unused]] const ssize_t r = ::read(wake_, &v, sizeof v);
            }
            std::lock_guard<std::mutex> l(m_);
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                auto it = waiting_.find(fds[i].fd);
                if (it == waiting_.end()) continue;
                Waiting& w = it->second;
                if (w.evicted) {
                    drop(it);
                    continue;
                }
                char buf[4096];
                const ssize_t got = ::recv(w.fd, buf, std::min(sizeof buf, kHeadMaxBytes - w.head.size()), 0);
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
                if (got <= 0) {
                    drop(it);  // gone before its head was whole
                    continue;
                }
                w.head.append(buf, size_t(got));
                const size_t from = w.head.size() > size_t(got) + 3 ? w.head.size() - size_t(got) - 3 : 0;
                const bool whole = w.head.find("\r\n\r\n", from) != std::string::npos ||
                                   w.head.find("\n\n", from) != std::string::npos;
                if (whole) {
                    ready_.push_back(std::move(w));
                    waiting_.erase(it);
                    ready_cv_.notify_one();
                } else if (w.head.size() >= kHeadMaxBytes) {
                    drop(it);  // no browser sends a head this long
                }
            }
        }
    }

    void work_loop() {
        for (;;) {
            Waiting w;
            {
                std::unique_lock<std::mutex> l(m_);
                ready_cv_.wait(l, [this] { return closed_ || !ready_.empty(); });
                if (closed_) return;
                w = std::move(ready_.front());
                ready_.pop_front();
                serving_.insert(w.fd);
            }
            try {
                DeadlineStream strm(w.fd, std::move(w.head), w.head_by,
                                    Steady::now() + std::chrono::milliseconds(kAnswerTimeoutMs));
                bool closed = false;
                process_request(strm, true, closed, nullptr);
            } catch (...) {
                // a request the file server cannot take ends its connection, nothing else
            }
            std::lock_guard<std::mutex> l(m_);
            serving_.erase(w.fd);
            ::shutdown(w.fd, SHUT_RDWR);
            ::close(w.fd);
            --open_;
        }
    }

    const Limits limits_;
    std::mutex m_;
    std::condition_variable ready_cv_;
    std::map<int, Waiting> waiting_;  // by descriptor: connections whose head is not whole yet
    std::deque<Waiting> ready_;       // whole heads, in arrival order
    std::set<int> serving_;
    int open_ = 0;  // waiting (not made room by), ready and being answered
    quint64 seq_ = 0;
    bool closed_ = false;
    int wake_ = -1;
    std::thread poller_;
    std::vector<std::thread> workers_;
};

struct Preview {
    explicit Preview(Limits limits) : server(limits) {}
    PreviewServer server;
    std::thread thread;
    int port = 0;
};

struct Registry {
    std::mutex m;
    std::map<QString, std::shared_ptr<Preview>> active;
    int start = 8000;
    int end = 8100;
    Limits limits;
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

void set_limits(int head_timeout_ms, int max_connections) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.m);
    r.limits.head_ms = head_timeout_ms > 0 ? head_timeout_ms : kHeadTimeoutMs;
    r.limits.max_open = max_connections > 0 ? max_connections : kMaxOpen;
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
        p->server.close_all();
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
    Limits limits;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.m);
        start = r.start;
        end = r.end;
        limits = r.limits;
    }

    auto p = std::make_shared<Preview>(limits);
    httplib::Server& s = p->server;
    // Address reuse for a restart on the same port, but never a port shared with a listener
    // (the library's default also sets SO_REUSEPORT).
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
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
                old->server.close_all();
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
