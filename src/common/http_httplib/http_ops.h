#pragma once
// What zuvo_common finds in libzuvo_http (zuvo_http_ops): the exchange itself.
#include "zuvo/http.h"

namespace zuvo {

constexpr int HTTP_OPS_VERSION = 1;

struct HttpOps {
    int version;
    // Throws HttpError as http_request does; `ca_file` (UTF-8) is the CA bundle, empty: the system's.
    HttpResponse (*request)(const HttpRequest& request, const std::string& ca_file);
};

}  // namespace zuvo
