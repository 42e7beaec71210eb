#pragma once
// Waiting out a service's transient answers: the wait a response asks for (Retry-After, a
// rate-limit reset) and a bounded back-off. Every wait is slept through zuvo::clock().
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "zuvo/http.h"

namespace zuvo {

// A response header by name, in any case; empty when absent.
std::string header_value(const HttpResponse& r, const std::string& name);

// The seconds a Retry-After header asks for (delta-seconds or an HTTP date, against the wall
// clock); nothing when the header is absent or unreadable.
std::optional<double> retry_after_s(const HttpResponse& r);

// True for the answers a service documents as temporary: 429 and every 5xx.
bool transient_status(int status);

struct Backoff {
    int retries = 4;      // tries after the first
    double first_s = 1;   // the first wait; each next one doubles
    double max_s = 60;    // no wait is longer; a service asking for more is not waited for
    // The wait before retry `n` (0 for the first retry), the service's own ask when given.
    double wait(int n, std::optional<double> asked = std::nullopt) const;
    // Whether a service's ask can be waited out at all.
    bool fits(std::optional<double> asked) const { return !asked || *asked <= max_s; }
};

// Sends through `send` until an answer that is not transient, waiting out 429 and 5xx answers
// (their Retry-After, else the back-off) and lost connections up to `b.retries` times; an answer
// asking for a longer wait than `b.max_s` is returned as it is. `waiting` hears of each wait
// (why, seconds) before it is slept. The last HttpError is thrown on.
HttpResponse send_waiting(const Backoff& b, const std::function<HttpResponse()>& send,
                          const std::function<void(const QString& why, double wait_s)>& waiting = nullptr);

}  // namespace zuvo
