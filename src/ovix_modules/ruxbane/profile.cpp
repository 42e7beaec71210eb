// Steam's profile chooser: recognised on a screenshot of the Steam window, passed by one click
// on the first profile's avatar.
#include <QImage>
#include <algorithm>

#include "internal.h"
#include "ruxbane.h"
#include "zuvo/clock.h"
#include "zuvo/screen_grab.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"

namespace ruxbane {

using namespace detail;

namespace {
struct MissingFacility : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void need_facilities() {
    auto& grab = zuvo::platform::screen_grab();
    if (!grab.available()) throw MissingFacility(zuvo::u8(grab.unavailable_reason()));
    auto& input = zuvo::platform::synthetic_input();
    if (!input.available()) throw MissingFacility(zuvo::u8(input.backend_name() + QStringLiteral(" is not available")));
}

QImage shot(const QRect& r) {
    auto& grab = zuvo::platform::screen_grab();
    if (!grab.available()) throw MissingFacility(zuvo::u8(grab.unavailable_reason()));
    return grab.grab(r);
}

void click_at(int x, int y) {
    const auto o = zuvo::platform::synthetic_input().click(QPoint(x, y));
    if (!o.ok) throw std::runtime_error(zuvo::u8(o.error));
}

// Floor division, also for negative operands.
int fdiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return int(q);
}
}  // namespace

bool _handle_steam_profile_selection() {
    say(QStringLiteral("🔍 Profil seçim dialogu kontrol ediliyor..."));
    const auto rect = _get_steam_window_rect();
    if (!rect) return false;
    try {
        const int w = rect->width(), h = rect->height();
        const bool small = w < 900 && h < 700;
        if (!small) {
            const QImage img = shot(*rect);
            const int rows = std::min(fdiv(h, 3), img.height());
            int bright = 0;
            for (int y = 0; y < rows; ++y) {
                const uchar* line = img.constScanLine(y);
                for (int x = 0; x < img.width(); ++x)
                    if (line[3 * x] > 200 && line[3 * x + 1] > 200 && line[3 * x + 2] > 200) ++bright;
            }
            if (bright <= 100) {
                say(QStringLiteral("ℹ️ Profil dialogu yok — Steam zaten giriş yapmış"));
                return false;
            }
        }
    } catch (const std::exception&) {
        // Cannot look: treat it as the chooser.
    }
    say(QStringLiteral("👤 Profil seçimi tespit edildi — ilk profile tıklanıyor"));
    return _click_first_profile_by_screenshot();
}

bool _click_first_profile_by_screenshot() {
    try {
        need_facilities();
        zuvo::clock().sleep(1.5);
        const auto rect = _get_steam_window_rect();
        if (!rect) {
            say(QStringLiteral("⚠️ Steam penceresi bulunamadı"));
            return false;
        }
        const int x = rect->x(), y = rect->y(), w = rect->width(), h = rect->height();
        const QImage img = shot(*rect);
        const int ih = img.height(), iw = img.width();
        const int r0 = fdiv(ih, 3), r1 = fdiv(ih * 3LL, 4), c0 = fdiv(iw, 5), c1 = fdiv(iw * 4LL, 5);
        std::vector<int> cols, rows;
        std::vector<char> col_hit(std::max(0, c1 - c0), 0);
        for (int r = r0; r < r1; ++r) {
            const uchar* line = img.constScanLine(r);
            bool row_hit = false;
            for (int c = c0; c < c1; ++c) {
                const int R = line[3 * c], G = line[3 * c + 1], B = line[3 * c + 2];
                const int hi = std::max({R, G, B}), lo = std::min({R, G, B});
                if (hi > 60 && hi - lo > 40) {
                    row_hit = true;
                    col_hit[size_t(c - c0)] = 1;
                }
            }
            if (row_hit) rows.push_back(r - r0);
        }
        for (int c = 0; c < int(col_hit.size()); ++c)
            if (col_hit[size_t(c)]) cols.push_back(c);
        if (cols.empty()) {
            say(QStringLiteral("⚠️ Avatar rengi bulunamadı — tahminle tıklanıyor"));
            click_at(x + fdiv(w, 2) - fdiv(w, 6), y + fdiv(h, 2));
            return true;
        }
        const int cap = std::min(fdiv(c1 - c0, 4), 90);
        long long col_sum = 0, col_n = 0, row_sum = 0;
        for (int c : cols)
            if (c < cols.front() + cap) {
                col_sum += c;
                ++col_n;
            }
        for (int r : rows) row_sum += r;
        // The first column always counts unless the cap is 0; then the band is empty.
        const double col_mean = col_n ? double(col_sum) / double(col_n) : 0.0;
        const int cx = x + c0 + int(col_mean);
        const int cy = y + r0 + int(double(row_sum) / double(rows.size()));
        say(QStringLiteral("🎯 Profil avatarı (%1, %2) — tıklanıyor").arg(cx).arg(cy));
        click_at(cx, cy);
        return true;
    } catch (const MissingFacility& e) {
        say(QStringLiteral("⚠️ Eksik kütüphane: ") + what(e));
        return false;
    } catch (const std::exception& e) {
        say(QStringLiteral("⚠️ Profil tespiti başarısız: ") + what(e));
        return false;
    }
}

}  // namespace ruxbane
