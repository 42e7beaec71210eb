// Synthetic keyboard input: input records, sending them, one virtual key, Unicode text, and
// typing a text at a human-looking pace inside a time budget while the window stays in front.
#include <mutex>
#include <random>

#include "holtern.h"
#include "internal.h"
#include "zuvo/clock.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/window_system.h"

namespace holtern {

namespace P = zuvo::platform;

namespace {

std::mutex seam_mutex;
std::function<void(const std::vector<INPUT>&)> sender;
std::function<double(double, double)> uniform;

QString vk_name(quint16 vk) {
    switch (vk) {
    case VK_TAB: return QStringLiteral("tab");
    case VK_RETURN: return QStringLiteral("enter");
    case 16: return QStringLiteral("shift");
    case 17: return QStringLiteral("ctrl");
    case VK_MENU: return QStringLiteral("alt");
    case 35: return QStringLiteral("end");
    case 36: return QStringLiteral("home");
    default: break;
    }
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) return QString(QChar(vk)).toLower();
    return QString();
}

// Off Windows the records become synthetic input: Unicode packets typed as text, virtual
// keys pressed by name.
void send_as_synthetic_input(const std::vector<INPUT>& inputs) {
    P::SyntheticInput& in = P::synthetic_input();
    QString text;
    auto flush = [&] {
        if (!text.isEmpty()) in.type_text(text);
        text.clear();
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        const KEYBDINPUT& k = inputs[i].u.ki;
        if (k.dwFlags & KEYEVENTF_UNICODE) {
            if (!(k.dwFlags & KEYEVENTF_KEYUP)) text += QChar(k.wScan);
            continue;
        }
        flush();
        const QString name = vk_name(k.wVk);
        if (name.isEmpty()) continue;
        const bool up = k.dwFlags & KEYEVENTF_KEYUP;
        if (!up && i + 1 < inputs.size() && inputs[i + 1].u.ki.wVk == k.wVk &&
            (inputs[i + 1].u.ki.dwFlags & KEYEVENTF_KEYUP)) {
            in.press(name);
            ++i;
        } else if (up) {
            in.key_up(name);
        } else {
            in.key_down(name);
        }
    }
    flush();
}

double draw(double lo, double hi) {
    std::function<double(double, double)> f;
    {
        std::lock_guard<std::mutex> g(seam_mutex);
        f = uniform;
    }
    if (f) return f(lo, hi);
    static std::mutex m;
    static std::mt19937_64 gen{std::random_device{}()};
    std::lock_guard<std::mutex> g(m);
    return std::uniform_real_distribution<double>(lo, hi)(gen);
}

}  // namespace

void set_input_sender(std::function<void(const std::vector<INPUT>&)> f) {
    std::lock_guard<std::mutex> g(seam_mutex);
    sender = std::move(f);
}

void set_uniform(std::function<double(double, double)> f) {
    std::lock_guard<std::mutex> g(seam_mutex);
    uniform = std::move(f);
}

INPUT _mk(quint16 vk, quint16 scan, quint32 flags) {
    INPUT in;
    in.type = INPUT_KEYBOARD;
    in.extra = std::make_shared<const quint32>(0u);
    in.u.ki = KEYBDINPUT{vk, scan, flags, 0, in.extra.get()};
    return in;
}

void _send_many(const std::vector<INPUT>& inputs) {
    std::function<void(const std::vector<INPUT>&)> f;
    {
        std::lock_guard<std::mutex> g(seam_mutex);
        f = sender;
    }
    if (f) f(inputs);
    else send_as_synthetic_input(inputs);
}

void _send_vk(quint16 vk) { _send_many({_mk(vk, 0, 0), _mk(vk, 0, KEYEVENTF_KEYUP)}); }

void _send_chars(const QString& chars) {
    std::vector<INPUT> inputs;
    for (const QChar unit : chars) {
        inputs.push_back(_mk(0, unit.unicode(), KEYEVENTF_UNICODE));
        inputs.push_back(_mk(0, unit.unicode(), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    if (!inputs.empty()) _send_many(inputs);
}

double _base_delay(uint ch) {
    const double base = draw(0.014, 0.042);
    if (ch < 0x80 && QByteArray(".,;:!?").contains(char(ch))) return base + 0.09;
    if (ch == '\n') return base + 0.16;
    if (ch == ' ') return base + 0.01;
    return base;
}

QString normalise_line_ends(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

double pace_scale(const QString& text, double max_secs, const DelayFn& delay) {
    const QVector<uint> cps = text.toUcs4();
    const int n = cps.size();
    const int sample = std::min(n, 2000);
    double sum = 0;
    for (int i = 0; i < sample; ++i) sum += delay(cps[i]);
    const double estimate = sum * (double(n) / double(std::max(1, sample)));
    return estimate > 0 ? std::min(1.0, max_secs / estimate) : 1.0;
}

int burst_length(double scale) {
    if (scale >= 0.7) return 1;
    if (scale >= 0.4) return 2;
    return 3;
}

void _type_loop(WindowId hwnd, const QString& text, const DelayFn& base_delay, double scale) {
    const int burst = burst_length(scale);
    const QVector<uint> cps = text.toUcs4();
    const int n = cps.size();
    zuvo::Clock& clock = zuvo::clock();
    int i = 0;
    while (i < n) {
        if (i % 25 < burst && hwnd != 0 && detail::foreground() != hwnd) {
            bool back = false;
            for (int attempt = 0; attempt < 4 && !back; ++attempt) {
                focus_window(hwnd);
                clock.sleep(0.2);
                back = detail::foreground() == hwnd;
            }
            if (!back) throw ForegroundError("app window foreground mein nahi hai — typing roki");
        }
        const uint ch = cps[i];
        double d = 0;
        if (ch == '\n' || ch == '\t') {
            _send_vk(ch == '\n' ? VK_RETURN : VK_TAB);
            d = base_delay(ch);
            i += 1;
        } else {
            int j = i;
            while (j < n && j - i < burst && cps[j] != '\n' && cps[j] != '\t') ++j;
            _send_chars(QString::fromUcs4(cps.constData() + i, j - i));
            for (int k = i; k < j; ++k) d += base_delay(cps[k]);
            i = j;
        }
        clock.sleep(std::max(0.006, d * scale));
    }
}

void type_humanlike(WindowId hwnd, const QString& text, double max_secs) {
    const QString t = normalise_line_ends(text);
    const DelayFn delay = [](uint ch) { return _base_delay(ch); };
    const double scale = pace_scale(t, max_secs, delay);
    _type_loop(hwnd, t, delay, scale);
}

}  // namespace holtern
