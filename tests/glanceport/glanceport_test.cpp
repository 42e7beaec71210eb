#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "glanceport/glanceport.h"
#include "zuvo/http.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/wait.h"

namespace {

// Records every address the desktop would open in the browser, with the time it came.
class Opener : public QObject {
    Q_OBJECT
public:
    Opener() {
        clock.start();
        QDesktopServices::setUrlHandler("http", this, "open");
    }
    ~Opener() override { QDesktopServices::unsetUrlHandler("http"); }
    std::vector<std::pair<qint64, QString>> opened;
    QElapsedTimer clock;
public slots:
    void open(const QUrl& url) { opened.emplace_back(clock.elapsed(), url.toString()); }
};

// A listening socket that holds one port.
class Holder {
public:
    explicit Holder(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        held_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0;
    }
    ~Holder() { ::close(fd_); }
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// A run of ten free ports of this machine, none with a close-code digit string.
int free_base() {
    for (int base = 20000 + (::getpid() % 400) * 50; base < 60000; base += 10) {
        bool ok = true;
        for (int p = base; p < base + 10 && ok; ++p)
            ok = zuvo::test::port_is_clean(p) && glanceport::_find_free_port(p, p + 1) == p;
        if (ok) return base;
    }
    return 0;
}

zuvo::HttpResponse get(int port, const std::string& path) {
    zuvo::HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + path;
    r.raw_target = true;
    r.timeout_s = 5;
    return zuvo::http_request(r);
}

// A connection to the preview on 127.0.0.1.
int open_connection(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed its end (nothing waiting to be read here).
bool closed_by_server(int fd) {
    char c;
    const ssize_t k = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return k == 0 || (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// The status of a GET, or -1 when none came.
int status_of(int port, const std::string& path, std::string* body = nullptr) {
    try {
        zuvo::HttpRequest r;
        r.url = "http://127.0.0.1:" + std::to_string(port) + path;
        r.timeout_s = 30;
        const auto answer = zuvo::http_request(r);
        if (body) *body = answer.body;
        return answer.status;
    } catch (const zuvo::HttpError&) {
        return -1;
    }
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        opener = std::make_unique<Opener>();  // never the real browser
        base = free_base();
        ASSERT_GT(base, 0);
        glanceport::set_port_range(base, base + 10);
        write("a/index.html", "<h1>A</h1>");
        write("a/css/style.css", "body{color:red}");
        write("b/index.html", "<h1>B</h1>");
        write("secret.txt", "outside");
        ASSERT_EQ(::symlink((dir.path() + "/secret.txt").toLocal8Bit().constData(),
                            (dir.path() + "/a/link.txt").toLocal8Bit().constData()), 0);
    }
    void TearDown() override {
        // Every start's browser timer has fired before the next test looks.
        EXPECT_TRUE(zuvo::test::wait_until([&] { return int(opener->opened.size()) >= started; }, 3000));
        opener.reset();
        for (const char* n : {"a", "b"}) glanceport::stop_preview(n);
        glanceport::set_port_range(8000, 8100);
        glanceport::set_limits(0, 0);
    }
    void write(const QString& rel, const QByteArray& data) {
        const QString path = dir.path() + "/" + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QString folder(const char* n) const { return dir.path() + "/" + n; }
    QString address(int port) const { return "http://localhost:" + QString::number(port); }

    // start_preview, counting the starts that open the browser.
    QString start(const QString& project, const QString& name) {
        const QString url = glanceport::start_preview(project, name);
        started += !url.isEmpty();
        return url;
    }

    QTemporaryDir dir;
    int base = 0;
    int started = 0;
    std::unique_ptr<Opener> opener;
};

TEST_F(Preview, ServesTheProjectFolderOnlyAndQuietly) {
    zuvo::test::LogCapture logs;
    const QString url = start(folder("a"), "a");
    EXPECT_EQ(url, address(base));
    EXPECT_EQ(glanceport::preview_port("a"), base);
    // Listening at once: no wait before the first request.
    const auto root = get(base, "/");
    EXPECT_EQ(root.status, 200);
    EXPECT_EQ(root.body, "<h1>A</h1>");
    EXPECT_EQ(get(base, "/css/style.css").body, "body{color:red}");
    // A NUL in the decoded path: the file opened would be the link, cut short at it.
    for (const char* outside : {"/../secret.txt", "/%2e%2e/secret.txt", "/link.txt", "/missing.html", "/link.txt%00.html",
                                "/link.txt%00"}) {
        const auto r = get(base, outside);
        EXPECT_GE(r.status, 400) << outside;
        EXPECT_NE(r.body, "outside") << outside;
    }
    EXPECT_EQ(logs.lines(), QStringList{"[Preview] " + url}) << "one line per start, none per request";

    // Loopback only.
    EXPECT_THROW(
        [&] {
            zuvo::HttpRequest r;
            r.url = "http://[::1]:" + std::to_string(base) + "/";
            r.timeout_s = 2;
            zuvo::http_request(r);
        }(),
        zuvo::HttpError);
}

// A sibling folder whose name begins with the project's is outside it, reached through a link too.
TEST_F(Preview, ALinkIntoASiblingFolderOfTheSameStemIsRefused) {
    write("ab/secret.txt", "sibling");
    ASSERT_EQ(::symlink("../ab/secret.txt", (dir.path() + "/a/peek.txt").toLocal8Bit().constData()), 0);
    start(folder("a"), "a");
    const auto peek = get(base, "/peek.txt");
    EXPECT_GE(peek.status, 400);
    EXPECT_EQ(peek.status, get(base, "/link.txt").status) << "refused like any file outside";
    EXPECT_NE(peek.body, "sibling");
    EXPECT_EQ(get(base, "/").body, "<h1>A</h1>");
}

// Connections that send half a request head (as a browser's speculative ones do) hold up no
// other request: it is answered while they are all still open, waiting for the rest.
TEST_F(Preview, HalfSentRequestsDelayNobody) {
    start(folder("a"), "a");
    std::vector<int> stalled;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(base));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const char half[] = "GET /index.html HTTP/1.1\r\nHost: loc";
        ASSERT_EQ(::send(fd, half, sizeof half - 1, 0), ssize_t(sizeof half - 1));
        stalled.push_back(fd);
    }
    zuvo::HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(base) + "/css/style.css";
    r.timeout_s = 120;  // served one after the other, it would come after every read time-out
    const auto answer = zuvo::http_request(r);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "body{color:red}");
    for (int fd : stalled) {
        char c;
        const ssize_t k = ::recv(fd, &c, 1, MSG_DONTWAIT);
        EXPECT_TRUE(k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) << "the server has given up on a half request already";
        ::close(fd);
    }
}

// Connections that send a request head a byte every 20 ms, on a thread of their own, until the
// server closes them or they are told to stop.
class Drippers {
public:
    Drippers(int port, int n) {
        for (int i = 0; i < n; ++i) fds_.push_back(open_connection(port));
        thread_ = std::thread([this] { run(); });
    }
    ~Drippers() { stop(); }
    bool all_open() const {
        for (int fd : fds_)
            if (fd < 0) return false;
        return true;
    }
    int cut() const { return cut_; }
    int size() const { return int(fds_.size()); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int& fd : fds_)
            if (fd >= 0) ::close(fd);
        fds_.clear();
    }

private:
    void run() {
        const std::string head = "GET /index.html HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + std::string(4000, 'z');
        std::vector<size_t> at(fds_.size(), 0);
        std::vector<bool> gone(fds_.size(), false);
        while (!stop_ && cut_ < int(fds_.size())) {
            for (size_t i = 0; i < fds_.size(); ++i) {
                if (gone[i]) continue;
                if (fds_[i] < 0 || closed_by_server(fds_[i]) ||
                    ::send(fds_[i], &head[at[i] % head.size()], 1, MSG_NOSIGNAL) != 1) {
                    gone[i] = true;
                    ++cut_;
                    continue;
                }
                ++at[i];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<int> cut_{0};
    std::thread thread_;
};

// Clients that send a head a byte at a time, more of them than the server has threads: each is
// closed when the head's one deadline runs out, however often its bytes come; a normal request
// beside them is answered, and a new preview of the project does not wait for them.
TEST_F(Preview, DripFeedersAreCutAtTheHeadDeadlineAndHoldNobody) {
    glanceport::set_limits(1000, 0);
    start(folder("a"), "a");
    {
        Drippers slow(base, 12);
        ASSERT_TRUE(slow.all_open());
        std::string body;
        EXPECT_EQ(status_of(base, "/css/style.css", &body), 200);
        EXPECT_EQ(body, "body{color:red}");
        EXPECT_TRUE(zuvo::test::wait_until([&] { return slow.cut() == slow.size(); }, 30000))
            << slow.cut() << " of " << slow.size() << " slow heads cut";
    }

    // With a long deadline and drippers at work, a new preview of the project neither waits for
    // them nor loses its port.
    glanceport::set_limits(60000, 0);
    start(folder("a"), "a");
    Drippers slow(base, 12);
    ASSERT_TRUE(slow.all_open());
    EXPECT_EQ(status_of(base, "/"), 200);
    auto again = std::async(std::launch::async, [&] { return glanceport::start_preview(folder("a"), "a"); });
    const bool returned = again.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the restart waits for clients that never finish their heads";
    slow.stop();  // lets a waiting restart go on, so the test ends either way
    EXPECT_EQ(again.get(), address(base));
    ++started;
    EXPECT_EQ(status_of(base, "/"), 200);
}

// Clients that connect and send nothing take no more than the cap of open connections: beyond
// it the oldest of them is closed, and a normal request still gets its answer.
TEST_F(Preview, IdleClientsBeyondTheCapAreClosedOldestFirst) {
    glanceport::set_limits(60000, 8);
    start(folder("a"), "a");
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        const int fd = open_connection(base);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    const auto closed = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from; i < to; ++i) n += closed_by_server(idle[i]);
        return n;
    };
    EXPECT_TRUE(zuvo::test::wait_until([&] { return closed(0, 32) == 32; }, 30000))
        << closed(0, 32) << " of the 32 oldest closed";
    std::string body;
    EXPECT_EQ(status_of(base, "/css/style.css", &body), 200);
    EXPECT_EQ(body, "body{color:red}");
    // The request made room by the oldest of the rest; the newest seven are still open.
    EXPECT_TRUE(zuvo::test::wait_until([&] { return closed(32, 33) == 1; }, 30000));
    EXPECT_EQ(closed(33, 40), 0);
    for (int fd : idle) ::close(fd);
}

TEST_F(Preview, NextPortWhenHeldSideBySideAndRestartKeepsItsPort) {
    Holder hold(base);
    ASSERT_TRUE(hold.held());
    const QString a = start(folder("a"), "a");
    const QString b = start(folder("b"), "b");
    EXPECT_EQ(a, address(base + 1));
    EXPECT_EQ(b, address(base + 2));
    EXPECT_EQ(get(base + 1, "/").body, "<h1>A</h1>");
    EXPECT_EQ(get(base + 2, "/").body, "<h1>B</h1>");

    // Again for "a": the old server stops first, so the search finds its port free.
    EXPECT_EQ(start(folder("a"), "a"), a);
    EXPECT_EQ(glanceport::preview_port("a"), base + 1);
    EXPECT_EQ(get(base + 1, "/").body, "<h1>A</h1>");
    EXPECT_EQ(get(base + 2, "/").body, "<h1>B</h1>");

    glanceport::stop_preview("a");
    EXPECT_EQ(glanceport::preview_port("a"), 0);
    EXPECT_THROW(get(base + 1, "/"), zuvo::HttpError);
    glanceport::stop_preview("never-started");  // nothing happens
}

TEST_F(Preview, BrowserOpensAboutPointEightSecondsLaterOncePerCall) {
    Opener& opener = *this->opener;
    const qint64 t0 = opener.clock.elapsed();
    const QString url = start(folder("a"), "a");
    const qint64 returned = opener.clock.elapsed() - t0;
    EXPECT_LT(returned, 700) << "start_preview waits neither for the browser nor the timer";
    ASSERT_TRUE(zuvo::test::wait_until([&] { return !opener.opened.empty(); }, 5000));
    zuvo::test::wait_until([] { return false; }, 300);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0].second, url);
    const qint64 after = opener.opened[0].first - t0 - returned;
    EXPECT_GE(after, 780);
    EXPECT_LT(after, 2500);
}

TEST_F(Preview, MissingFolderOrNoPortGivesNoAddress) {
    zuvo::test::LogCapture logs;
    EXPECT_EQ(start(folder("gone"), "gone"), "");
    EXPECT_EQ(glanceport::preview_port("gone"), 0);
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines()[0].startsWith("[Preview] folder not found for 'gone'"));

    // Every port of the range taken: the search answers 8080 without trying it.
    Holder hold(base);
    ASSERT_TRUE(hold.held());
    EXPECT_EQ(glanceport::_find_free_port(base, base + 1), 8080);
    EXPECT_EQ(glanceport::_find_free_port(base, base + 2), base + 1);

    // Nor 8080 (held here, or by someone else): no server, no address.
    Holder fallback(8080);
    glanceport::set_port_range(base, base + 1);
    EXPECT_EQ(start(folder("a"), "a"), "");
    EXPECT_EQ(glanceport::preview_port("a"), 0);
    EXPECT_TRUE(logs.lines().last().startsWith("[Preview] no free port for 'a'"));
}

}  // namespace

#include "glanceport_test.moc"
