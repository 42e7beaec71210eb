// The website preview server's confinement to its project folder. Rule beyond a crash: no
// answer ever holds a byte of a file outside the project folder, whatever the request path
// (encoded or not) and whatever links the folder holds.
// Each input is one request target, sent as it is (line breaks removed) to a running preview
// of a project folder whose links lead out of it (to a folder, a file, up the tree, to the
// folder next door with the same name start); every file out there holds a marker. The same
// text is also handed to the confinement check directly: when it lets a path through, the file
// the operating system opens for it (the text up to a NUL, index.html for a folder) lies inside.
#include <QDir>
#include <QFileInfo>

#include <arpa/inet.h>
#include <climits>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz_common.h"
#include "glanceport/glanceport.h"

namespace {

const char MARKER[] = "ZUVO-OUTSIDE-7f3a";

QString root;
int port = 0;

void put(const QString& path, const QByteArray& text) { fuzz::put_file(path, reinterpret_cast<const uint8_t*>(text.constData()), size_t(text.size())); }

void link(const QString& target, const QString& at) { ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()); }

std::string request(const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == ssize_t(req.size())) {
            char buf[8192];
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0) break;
                const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
                if (k <= 0) break;
                answer.append(buf, size_t(k));
            }
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    fuzz::capture_url_opening();
    const QString h = fuzz::home();
    const QString site = h + QStringLiteral("/sites/site");
    put(site + QStringLiteral("/index.html"), "inside");
    put(site + QStringLiteral("/css/style.css"), "body{}");
    put(site + QStringLiteral("/a b/c%20d.html"), "spaced");
    put(h + QStringLiteral("/sites/secret/index.html"), MARKER);
    put(h + QStringLiteral("/sites/secret/file.txt"), MARKER);
    put(h + QStringLiteral("/sites/site-evil/index.html"), MARKER);
    put(h + QStringLiteral("/sites/site-evil/file.txt"), MARKER);
    put(h + QStringLiteral("/top.txt"), MARKER);
    link(h + QStringLiteral("/sites/secret"), site + QStringLiteral("/out"));         // a folder outside
    link(h + QStringLiteral("/sites/secret/file.txt"), site + QStringLiteral("/file.txt"));
    link(QStringLiteral("../secret"), site + QStringLiteral("/up"));                    // relative, up
    link(QStringLiteral("../site-evil"), site + QStringLiteral("/evil"));
    link(QStringLiteral("../../top.txt"), site + QStringLiteral("/css/top.txt"));
    link(QStringLiteral("."), site + QStringLiteral("/self"));
    link(QStringLiteral("index.html"), site + QStringLiteral("/home.html"));           // a link that stays inside
    root = QFileInfo(site).canonicalFilePath();
    glanceport::set_port_range(28600, 28700);
    const QString address = glanceport::start_preview(site, QStringLiteral("fuzz"));
    port = glanceport::preview_port(QStringLiteral("fuzz"));
    if (address.isEmpty() || !port) {
        std::fprintf(stderr, "[fuzz] preview_path: the preview server did not start\n");
        std::exit(1);
    }
    if (request("/").find("inside") == std::string::npos || request("/out/file.txt").find(MARKER) != std::string::npos) {
        std::fprintf(stderr, "[fuzz] preview_path: the preview server does not answer as expected\n");
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string target(reinterpret_cast<const char*>(data), size);
    // The confinement check on the text as a decoded path.
    if (glanceport::request_inside(root, target)) {
        std::string path = QFile::encodeName(root).toStdString() + target;
        path = path.substr(0, path.find('\0'));
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) path += "/index.html";
        char real[PATH_MAX];
        if (::stat(path.c_str(), &st) == 0 && ::realpath(path.c_str(), real)) {
            const std::string r = real;
            const std::string base = QFile::encodeName(root).toStdString();
            if (r.rfind(base + "/", 0) != 0)
                fuzz::violation("the confinement check lets through a path that opens a file outside the folder",
                                QString::fromStdString(target + " -> " + r));
        }
    }
    // The running server.
    std::string line;
    for (char c : target)
        if (c != '\r' && c != '\n') line += c;
    if (line.empty()) line = "/";
    const std::string answer = request(line);
    if (answer.find(MARKER) != std::string::npos)
        fuzz::violation("the preview server answered with a file from outside the project folder", QString::fromStdString(line));
    return 0;
}
