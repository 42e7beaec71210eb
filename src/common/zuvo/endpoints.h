#pragma once
// Cloud hosts are settings: defaults in assets/endpoints.json, overridden by the "endpoints"
// object of ~/.ovix/config.json, overridden by ZUVO_ENDPOINT_<NAME> in the environment.
#include <QString>

namespace zuvo {

// Base URL for a service name such as "gemini_rest" or "gemini_live", without a trailing "/".
QString endpoint(const QString& name);
// The base URL of a service that is sent a token: https, or plain http only on this machine
// (127.0.0.1, ::1, localhost). Anything else, or no host set, gives an empty text and the
// reason in *error.
QString token_endpoint(const QString& name, QString* error = nullptr);
// The CA bundle for TLS peers: ZUVO_CA_FILE, else the "ca_file" setting, else empty (system CAs).
QString ca_file();
// The folder of shared images, fonts and data files.
QString assets_dir();

}  // namespace zuvo
