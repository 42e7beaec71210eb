// The HTTP client's exchange over cpp-httplib (and OpenSSL), in a library of its own that
// zuvo_common opens on the first request: a start that makes none maps neither. It links
// nothing of the project.
#include <httplib.h>

#include <QString>

#include "http_httplib/http_ops.h"

namespace zuvo {
namespace {

struct Url {
    std::string scheme, host, path;
    int port = 0;
};

Url parse_url(const std::string& url) {
    Url u;
    const size_t sep = url.find("://");
    if (sep == std::string::npos) throw HttpError("InvalidURL", "the address has no scheme");
    u.scheme = url.substr(0, sep);
    std::string rest = url.substr(sep + 3);
    const size_t slash = rest.find('/');
    std::string authority = slash == std::string::npos ? rest : rest.substr(0, slash);
    u.path = slash == std::string::npos ? "/" : rest.substr(slash);
    int default_port = 0;
    if (u.scheme == "https" || u.scheme == "wss") default_port = 443;
    else if (u.scheme == "http" || u.scheme == "ws") default_port = 80;
    else throw HttpError("InvalidURL", "unsupported scheme");
    u.port = default_port;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        u.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':') u.port = std::atoi(authority.c_str() + close + 2);
    } else {
        const size_t colon = authority.rfind(':');
        u.host = colon == std::string::npos ? authority : authority.substr(0, colon);
        if (colon != std::string::npos) u.port = std::atoi(authority.c_str() + colon + 1);
    }
    if (u.host.empty()) throw HttpError("InvalidURL", "the address has no host");
    return u;
}

// Short kind names and texts for failures; none of them carries the address.
HttpError to_error(httplib::Error err) {
    using E = httplib::Error;
    switch (err) {
        case E::ConnectionTimeout: return HttpError("ConnectTimeout", "connection timed out");
        case E::Connection: return HttpError("ConnectionError", "could not connect to the server");
        case E::Read: return HttpError("ReadError", "failed to read the answer (timed out or connection lost)");
        case E::Write: return HttpError("WriteError", "failed to send the request");
        case E::SSLConnection: return HttpError("SSLError", "TLS handshake failed");
        case E::SSLServerVerification: return HttpError("SSLError", "server certificate verification failed");
        case E::SSLLoadingCerts: return HttpError("SSLError", "could not load CA certificates");
        case E::Canceled: return HttpError("Canceled", "request canceled");
        default: return HttpError("NetworkError", httplib::to_string(err));
    }
}

HttpResponse exchange(const HttpRequest& req, const std::string& ca_file) {
    const Url u = parse_url(req.url);
    const bool tls = u.scheme == "https" || u.scheme == "wss";
    std::unique_ptr<httplib::ClientImpl> cli;
    if (tls) {
        auto ssl = std::make_unique<httplib::SSLClient>(u.host, u.port);
        ssl->enable_server_certificate_verification(true);
        if (!ca_file.empty()) ssl->set_ca_cert_path(ca_file.c_str());
        cli = std::move(ssl);
    } else {
        cli = std::make_unique<httplib::ClientImpl>(u.host, u.port);
    }
    const double t = req.timeout_s > 0 ? req.timeout_s : 30;
    const time_t sec = time_t(t);
    const time_t usec = time_t((t - double(sec)) * 1e6);
    cli->set_connection_timeout(sec, usec);
    cli->set_read_timeout(sec, usec);
    cli->set_write_timeout(sec, usec);
    cli->set_keep_alive(false);
    cli->set_follow_location(false);
    if (req.raw_target) {
        for (const unsigned char c : u.path)
            if (c <= 0x20 || c == 0x7f) throw HttpError("InvalidURL", "the address holds a blank or control character");
        cli->set_url_encode(false);
    }

    httplib::Headers headers;
    std::string content_type = "application/octet-stream";
    bool content_type_given = false;
    for (const auto& h : req.headers) {
        if (QString::fromStdString(h.first).compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0) {
            content_type = h.second;
            content_type_given = true;
        }
        else headers.emplace(h.first, h.second);
    }
    httplib::Result res = [&]() -> httplib::Result {
        if (req.method == "GET") {
            // A body-less request still carries the content type its caller named.
            if (content_type_given) headers.emplace("Content-Type", content_type);
            return cli->Get(u.path, headers);
        }
        if (req.method == "DELETE") return cli->Delete(u.path, headers, req.body, content_type);
        if (req.method == "PUT") return cli->Put(u.path, headers, req.body, content_type);
        if (req.method == "PATCH") return cli->Patch(u.path, headers, req.body, content_type);
        return cli->Post(u.path, headers, req.body, content_type);
    }();
    if (!res) throw to_error(res.error());
    HttpResponse out;
    out.status = res->status;
    out.body = res->body;
    for (const auto& h : res->headers) out.headers.emplace(h.first, h.second);
    return out;
}

const HttpOps OPS = {HTTP_OPS_VERSION, &exchange};

}  // namespace
}  // namespace zuvo

extern "C" Q_DECL_EXPORT const zuvo::HttpOps* zuvo_http_ops() { return &zuvo::OPS; }
