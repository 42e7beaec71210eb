#include "zuvo/http.h"

#include "http_httplib/http_ops.h"
#include "zuvo/endpoints.h"
#include "zuvo/library_beside.h"
#include "zuvo/text.h"

namespace zuvo {

HttpResponse http_request(const HttpRequest& request) {
    const HttpOps* ops = nullptr;
    try {
        // Opened on the first request and kept; a failed open is tried again on the next one.
        static const HttpOps& loaded =
            library_ops_in<HttpOps>(libraries_folder(), QStringLiteral("libzuvo_http"), "zuvo_http_ops", HTTP_OPS_VERSION);
        ops = &loaded;
    } catch (const std::exception& e) {
        throw HttpError("NetworkError", std::string("the HTTP client is not available (") + e.what() + ")");
    }
    return ops->request(request, u8(ca_file()));
}

}  // namespace zuvo
