// Window matching and focus: the visible titled windows with their programs, which belong to an
// app, and bringing one to the front.
#include <QFileInfo>
#include <map>

#include "holtern.h"
#include "internal.h"
#include "zuvo/os.h"
#include "zuvo/system_query.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace holtern {

namespace P = zuvo::platform;

namespace detail {

P::WindowId foreground() {
    const auto w = P::window_system().active();
    return w ? w->id : 0;
}

}  // namespace detail

std::vector<WindowRecord> _visible_windows() {
    std::vector<WindowRecord> out;
    if (!P::is_windows()) return out;
    P::WindowSystem& ws = P::window_system();
    if (!ws.available()) return out;
    std::map<qint64, QString> exe_of;  // one query per process for this call
    for (const P::WindowInfo& w : ws.list()) {
        try {
            if (!w.visible || w.title.isEmpty()) continue;
            auto it = exe_of.find(w.pid);
            if (it == exe_of.end()) {
                QString exe;
                try {
                    if (w.pid > 0)
                        if (const auto p = P::system_query().process(w.pid))
                            exe = QFileInfo(p->name).completeBaseName().toLower();
                } catch (...) {
                    exe.clear();
                }
                it = exe_of.emplace(w.pid, exe).first;
            }
            out.push_back({w.id, w.title, it->second});
        } catch (...) {
            // this one window is passed over
        }
    }
    return out;
}

QStringList _entry_tokens(const AppEntry& e) {
    const QStringList all = e.n.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList toks;
    for (const QString& w : all)
        if (!GENERIC().contains(w)) toks << w;
    return toks.isEmpty() ? all : toks;
}

std::vector<WindowId> _match_windows(const AppEntry& e, const std::vector<WindowRecord>& wins) {
    const QStringList toks = _entry_tokens(e);
    std::vector<WindowId> out;
    for (const WindowRecord& w : wins) {
        const QString tl = _norm(w.title);
        bool match = false;
        if (!w.exe.isEmpty()) {
            match = e.aliases.contains(w.exe) || toks.contains(w.exe);
            for (const QString& t : toks) match = match || (t.size() > 3 && w.exe.contains(t));
        }
        if (!match) {
            match = true;
            for (const QString& t : toks) match = match && tl.contains(t);
        }
        if (match) out.push_back(w.hwnd);
    }
    return out;
}

bool focus_window(WindowId hwnd) {
    try {
        P::WindowSystem& ws = P::window_system();
        if (!ws.available()) throw std::runtime_error("window system available nahi hai");
        const auto w = ws.window(hwnd);
        if (!w) throw std::runtime_error("window ab nahi hai");
        const P::WindowOutcome shown = w->minimized ? ws.restore(hwnd) : ws.show(hwnd);
        if (!shown.ok) throw std::runtime_error(zuvo::u8(shown.error));
        // One Alt tap lets this process move the foreground; it comes before the request.
        _send_many({_mk(VK_MENU, 0, 0)});
        _send_many({_mk(VK_MENU, 0, KEYEVENTF_KEYUP)});
        const P::WindowOutcome front = ws.activate(hwnd);
        if (!front.ok) throw std::runtime_error(zuvo::u8(front.error));
        return true;
    } catch (const std::exception& e) {
        detail::say(QStringLiteral("focus: ") + detail::what(e));
        return false;
    }
}

}  // namespace holtern
