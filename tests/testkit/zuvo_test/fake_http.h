#pragma once
// A scriptable HTTP(S) server on 127.0.0.1 that records every request.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zuvo::test {

struct RecordedRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // path and query as sent
    std::multimap<std::string, std::string> headers;
    std::string body;
    double at = 0;  // monotonic seconds when it arrived
};

struct FakeReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    int delay_ms = 0;    // wait before answering
    bool drop = false;   // send the status line, then cut the connection
    std::vector<std::pair<std::string, std::string>> headers{};  // beside Content-Type
};

class FakeHttpServer {
public:
    explicit FakeHttpServer(bool tls = false);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return port_; }
    std::string base_url() const;  // "http://127.0.0.1:PORT" or "https://..."

    // Replies queued for requests whose path starts with `prefix`, used in order; the last one
    // repeats once the queue is down to it.
    void queue(const std::string& prefix, FakeReply reply);
    // A handler decides for every request under `prefix` (checked before queued replies).
    void handle(const std::string& prefix, std::function<FakeReply(const RecordedRequest&)> fn);
    std::vector<RecordedRequest> requests() const;
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;
};

// True when the decimal port holds none of the live session's close-code digit strings.
bool port_is_clean(int port);

}  // namespace zuvo::test
