#include "zuvo_test/fake_http.h"

#include <httplib.h>

#include <chrono>
#include <deque>
#include <thread>

#include "zuvo_test/test_ca.h"

namespace zuvo::test {

bool port_is_clean(int port) {
    const std::string s = std::to_string(port);
    for (const char* bad : {"1000", "1001", "1006", "1007", "1008", "1011", "1013"})
        if (s.find(bad) != std::string::npos) return false;
    return true;
}

struct FakeHttpServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<RecordedRequest> requests;
    std::vector<std::pair<std::string, std::deque<FakeReply>>> queues;
    std::vector<std::pair<std::string, std::function<FakeReply(const RecordedRequest&)>>> handlers;

    FakeReply pick(const RecordedRequest& r) {
        std::function<FakeReply(const RecordedRequest&)> fn;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(r);
            for (auto& h : handlers)
                if (r.path.rfind(h.first, 0) == 0) { fn = h.second; break; }
            if (!fn) {
                for (auto& q : queues) {
                    if (r.path.rfind(q.first, 0) != 0 || q.second.empty()) continue;
                    FakeReply rep = q.second.front();
                    if (q.second.size() > 1) q.second.pop_front();
                    return rep;
                }
            }
        }
        if (fn) return fn(r);
        FakeReply none;
        none.status = 404;
        none.body = "{\"error\": \"no scripted reply\"}";
        return none;
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        for (const auto& h : req.headers) r.headers.emplace(h.first, h.second);
        r.body = req.body;
        r.at = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        const FakeReply rep = pick(r);
        if (rep.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rep.delay_ms));
        res.status = rep.status;
        for (const auto& h : rep.headers) res.set_header(h.first, h.second);
        if (rep.drop) {
            res.set_content_provider(rep.body.size() + 1024, rep.content_type.c_str(),
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.set_content(rep.body, rep.content_type.c_str());
    }
};

FakeHttpServer::FakeHttpServer(bool tls) : impl_(std::make_unique<Impl>()), tls_(tls) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (tls) {
            const TestCA& ca = test_ca();
            impl_->server = std::make_unique<httplib::SSLServer>(ca.server_cert.c_str(), ca.server_key.c_str());
        } else {
            impl_->server = std::make_unique<httplib::Server>();
        }
        const int p = impl_->server->bind_to_any_port("127.0.0.1");
        if (p > 0 && port_is_clean(p)) { port_ = p; break; }
    }
    if (port_ <= 0) throw std::runtime_error("fake http server could not bind");
    Impl* impl = impl_.get();
    auto route = [impl](const httplib::Request& req, httplib::Response& res) { impl->serve(req, res); };
    const std::string any = ".*";
    impl_->server->Get(any, route);
    impl_->server->Post(any, route);
    impl_->server->Put(any, route);
    impl_->server->Patch(any, route);
    impl_->server->Delete(any, route);
    impl_->server->set_keep_alive_max_count(1);
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer() {
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string FakeHttpServer::base_url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeHttpServer::queue(const std::string& prefix, FakeReply reply) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (auto& q : impl_->queues)
        if (q.first == prefix) { q.second.push_back(std::move(reply)); return; }
    impl_->queues.push_back({prefix, {std::move(reply)}});
}

void FakeHttpServer::handle(const std::string& prefix, std::function<FakeReply(const RecordedRequest&)> fn) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->handlers.push_back({prefix, std::move(fn)});
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests;
}

void FakeHttpServer::clear() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->requests.clear();
    impl_->queues.clear();
    impl_->handlers.clear();
}

}  // namespace zuvo::test
