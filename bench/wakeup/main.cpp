// bench_wakeup: a thread sleeps in poll() on a loopback TCP socket; another writes one byte every
// 20 ms. Printed: p50 / p99 / max of write -> the sleeper running again, for
//   quiet     the writer sleeps again right after its write (an idle processor takes the sleeper)
//   busy      the writer keeps its processor for 5 ms after the write, as a sender with more to
//             do does (the woken thread may be placed behind it)
// each with the system's time slice and with the short one zuvo::platform::prefer_prompt_wakeups()
// asks for (the live session, microphone and speaker threads). The slices in effect and the
// machine's load are printed.
// usage: bench_wakeup [--events N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "zuvo/thread_timing.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string load_average() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

struct Result {
    std::vector<double> ms;
    unsigned long long slice_ns = 0;
};

// One case: `events` writes `gap_ms` apart; the writer spins `busy_us` after each.
Result run_case(int events, int gap_ms, int busy_us, bool short_slice) {
    Result r;
    const int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (ls < 0 || bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len) != 0 || listen(ls, 1) != 0) {
        std::perror("bench_wakeup: listen");
        std::exit(1);
    }
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("bench_wakeup: connect");
        std::exit(1);
    }
    const int server = accept(ls, nullptr, nullptr);
    const int one = 1;
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::atomic<double> sent{0};
    std::thread sleeper([&] {
        if (short_slice) zuvo::platform::prefer_prompt_wakeups();
        r.slice_ns = zuvo::platform::own_time_slice_ns();
        char buf[16];
        for (int i = 0; i < events; ++i) {
            pollfd p{client, POLLIN, 0};
            poll(&p, 1, -1);
            const double t = now();
            if (read(client, buf, sizeof buf) <= 0) break;
            r.ms.push_back((t - sent.load()) * 1000.0);
        }
    });
    for (int i = 0; i < events; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
        sent = now();
        if (write(server, "x", 1) != 1) break;
        const double until = now() + busy_us * 1e-6;
        while (now() < until) {
        }
    }
    sleeper.join();
    close(client);
    close(server);
    close(ls);
    std::sort(r.ms.begin(), r.ms.end());
    return r;
}

double pct(const std::vector<double>& s, double p) {
    return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(p * double(s.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    int events = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--events") == 0 && i + 1 < argc) events = std::max(10, std::atoi(argv[++i]));
        else {
            std::printf("usage: bench_wakeup [--events N]\n");
            return 2;
        }
    }
    const std::string load_before = load_average();
    std::printf("bench_wakeup: a sleeping thread woken by a loopback packet every 20 ms, %d events a case\n", events);
    for (const int busy : {0, 5000}) {
        for (const bool short_slice : {false, true}) {
            const Result r = run_case(events, 20, busy, short_slice);
            std::printf("%-6s %-20s slice %5.2f ms   p50 %6.3f ms   p99 %6.3f ms   max %6.3f ms\n",
                        busy ? "busy" : "quiet", short_slice ? "short slice (asked)" : "system's slice",
                        double(r.slice_ns) / 1e6, pct(r.ms, 0.5), pct(r.ms, 0.99), r.ms.empty() ? 0 : r.ms.back());
        }
    }
    std::printf("  load average (1/5/15 min): %s at the start, %s at the end\n", load_before.c_str(),
                load_average().c_str());
    return 0;
}
