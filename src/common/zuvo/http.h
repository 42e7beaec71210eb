#pragma once
// The one HTTP(S) client. TLS certificates are always verified; the CA file comes from the
// ca_file setting (tests point it at their own CA). Error texts carry no URL and no key.
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zuvo {

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // scheme://host[:port]/path?query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeout_s = 30;  // connection and each wait for data
    // The path and query leave exactly as written in `url` (no re-encoding of "+", "," and
    // the like); the caller encodes them. A blank or control character there is refused.
    bool raw_target = false;
};

struct HttpResponse {
    int status = 0;
    std::string body;
    std::multimap<std::string, std::string> headers;
    bool ok() const { return status >= 200 && status < 300; }
};

// A network or TLS failure (no answer status). kind() is a short name such as "Timeout".
class HttpError : public std::runtime_error {
public:
    HttpError(std::string kind, const std::string& text)
        : std::runtime_error(text), kind_(std::move(kind)) {}
    const std::string& kind() const { return kind_; }

private:
    std::string kind_;
};

// Performs one exchange; throws HttpError when no status arrived.
HttpResponse http_request(const HttpRequest& request);

}  // namespace zuvo
