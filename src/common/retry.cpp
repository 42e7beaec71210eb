#include "zuvo/retry.h"

#include <QByteArray>
#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "zuvo/clock.h"
#include "zuvo/text.h"

namespace zuvo {

std::string header_value(const HttpResponse& r, const std::string& name) {
    const QByteArray want = QByteArray::fromStdString(name).toLower();
    for (const auto& h : r.headers)
        if (QByteArray::fromStdString(h.first).toLower() == want) return h.second;
    return std::string();
}

std::optional<double> retry_after_s(const HttpResponse& r) {
    const QString v = strip(qs(header_value(r, "Retry-After")));
    if (v.isEmpty()) return std::nullopt;
    bool ok = false;
    const double s = v.toDouble(&ok);
    if (ok) return s >= 0 ? std::optional<double>(s) : std::nullopt;
    const QDateTime at = QDateTime::fromString(v, Qt::RFC2822Date);
    if (!at.isValid()) return std::nullopt;
    return std::max(0.0, double(at.toMSecsSinceEpoch()) / 1000.0 - clock().wall());
}

bool transient_status(int status) { return status == 429 || (status >= 500 && status < 600); }

double Backoff::wait(int n, std::optional<double> asked) const {
    if (asked) return std::min(*asked, max_s);
    return std::min(first_s * std::pow(2.0, double(std::max(0, n))), max_s);
}

HttpResponse send_waiting(const Backoff& b, const std::function<HttpResponse()>& send,
                          const std::function<void(const QString& why, double wait_s)>& waiting) {
    for (int n = 0;; ++n) {
        QString why;
        std::optional<double> asked;
        try {
            HttpResponse r = send();
            if (!transient_status(r.status) || n >= b.retries) return r;
            asked = retry_after_s(r);
            if (!b.fits(asked)) return r;
            why = QStringLiteral("the service answered ") + QString::number(r.status);
        } catch (const HttpError&) {
            if (n >= b.retries) throw;
            why = QStringLiteral("no answer");
        }
        const double wait = b.wait(n, asked);
        if (waiting) waiting(why, wait);
        clock().sleep(wait);
    }
}

}  // namespace zuvo
