// Window management: list, focus, resize, snap, close, describe the active window and place
// two side by side, over the platform's window system.
#include <QRegularExpression>

#include <algorithm>

#include "quorvane.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace quorvane {

using zuvo::platform::WindowId;
using zuvo::platform::WindowInfo;
using zuvo::u8;

namespace {

zuvo::platform::WindowSystem& window_sys() { return zuvo::platform::window_system(); }

// The last window whose title contains the text (case-insensitive); 0 when none.
WindowId search(const QString& text) {
    const QString needle = text.toLower();
    WindowId found = 0;
    for (const WindowInfo& w : window_sys().list())
        if (w.title.toLower().contains(needle)) found = w.id;
    return found;
}

QString not_found(const QString& text) { return QStringLiteral("❌ Window nahi mila: ") + text; }

void check(const zuvo::platform::WindowOutcome& o) {
    if (!o.ok) throw std::runtime_error(u8(o.error));
}

QString window_size_text(int w, int h) { return QString::number(w) + QStringLiteral("×") + QString::number(h); }

}  // namespace

QString window_list_all() {
    if (!frame().has.windows) return windows_missing_text();
    std::vector<WindowInfo> kept;
    for (const WindowInfo& w : window_sys().list()) {
        if (!w.visible) continue;
        if (zuvo::len_chars(w.title) <= 2) continue;
        if (!w.rect.isValid()) continue;
        if (w.rect.width() <= 50 || w.rect.height() <= 50) continue;
        kept.push_back(w);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const WindowInfo& a, const WindowInfo& b) { return u8(a.title) < u8(b.title); });
    QStringList lines{QStringLiteral("🪟 ") + QString::number(kept.size()) + QStringLiteral(" Open Windows:")};
    for (size_t i = 0; i < kept.size() && i < 25; ++i) {
        const WindowInfo& w = kept[i];
        lines << QStringLiteral("  [") + QString::number(w.id) + QStringLiteral("] ") + zuvo::cut_chars(w.title, 50) + QStringLiteral("  (") +
                     window_size_text(w.rect.width(), w.rect.height()) + QStringLiteral(" @ ") + QString::number(w.rect.x()) + QLatin1Char(',') +
                     QString::number(w.rect.y()) + QLatin1Char(')');
    }
    return lines.join(QLatin1Char('\n'));
}

QString window_focus(const QString& title_or_hwnd) {
    if (!frame().has.windows) return windows_missing_text();
    WindowId id = 0;
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (number.match(title_or_hwnd).hasMatch()) {
        bool ok = false;
        const long long n = title_or_hwnd.trimmed().toLongLong(&ok);
        if (ok && n > 0) id = WindowId(n);
    } else {
        id = search(title_or_hwnd);
    }
    if (id == 0) return not_found(title_or_hwnd);
    try {
        const auto w = window_sys().window(id);
        if (!w) throw std::runtime_error("no window has the handle " + std::to_string(id));
        if (w->minimized) check(window_sys().restore(id));
        check(window_sys().activate(id));
        const auto now = window_sys().window(id);
        if (!now) throw std::runtime_error("the window is gone");
        return QStringLiteral("✅ Focus: ") + now->title;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString window_resize(const QString& title, long long width, long long height, long long x, long long y) {
    if (!frame().has.windows) return windows_missing_text();
    const WindowId id = search(title);
    if (id == 0) return not_found(title);
    try {
        const auto w = window_sys().window(id);
        if (!w) throw std::runtime_error("the window is gone");
        const long long left = x >= 0 ? x : w->rect.x();
        const long long top = y >= 0 ? y : w->rect.y();
        check(window_sys().move_resize(id, QRect(int(left), int(top), int(width), int(height))));
        return QStringLiteral("✅ ") + title + QStringLiteral(": ") + QString::number(width) + QStringLiteral("×") + QString::number(height) +
               QStringLiteral(" @ ") + QString::number(left) + QLatin1Char(',') + QString::number(top);
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString window_snap_to(const QString& title, const QString& position) {
    if (!frame().has.windows) return windows_missing_text();
    const WindowId id = search(title);
    if (id == 0) return not_found(title);
    const QSize screen = window_sys().screen_size();
    const int W = screen.width(), H = screen.height();
    const std::vector<std::pair<QString, QRect>> table = {
        {QStringLiteral("left_half"), QRect(0, 0, W / 2, H)},        {QStringLiteral("right_half"), QRect(W / 2, 0, W / 2, H)},
        {QStringLiteral("top_half"), QRect(0, 0, W, H / 2)},         {QStringLiteral("bottom_half"), QRect(0, H / 2, W, H / 2)},
        {QStringLiteral("top_left"), QRect(0, 0, W / 2, H / 2)},     {QStringLiteral("top_right"), QRect(W / 2, 0, W / 2, H / 2)},
        {QStringLiteral("bottom_left"), QRect(0, H / 2, W / 2, H / 2)}, {QStringLiteral("bottom_right"), QRect(W / 2, H / 2, W / 2, H / 2)}};
    if (position == QLatin1String("maximize")) {
        window_sys().maximize(id);
        return QStringLiteral("✅ Maximize: ") + title;
    }
    if (position == QLatin1String("minimize")) {
        window_sys().minimize(id);
        return QStringLiteral("✅ Minimize: ") + title;
    }
    for (const auto& [name, rect] : table) {
        if (name != position) continue;
        window_sys().restore(id);
        window_sys().move_resize(id, rect);
        return QStringLiteral("✅ ") + title + QStringLiteral(" → ") + position + QStringLiteral(" (") + window_size_text(rect.width(), rect.height()) +
               QLatin1Char(')');
    }
    QStringList names;
    for (const auto& row : table) names << row.first;
    return QStringLiteral("❌ Position: ") + names.join(QStringLiteral(", "));
}

QString window_close(const QString& title, bool /*force: the same close request*/) {
    if (!frame().has.windows) return windows_missing_text();
    // An empty title names no window.
    const WindowId id = title.isEmpty() ? 0 : search(title);
    if (id == 0) return not_found(title);
    try {
        check(window_sys().close(id));
        return QStringLiteral("✅ Window closed: ") + title;
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString window_get_active() {
    if (!frame().has.windows) return windows_missing_text();
    try {
        const auto w = window_sys().active();
        if (!w) throw std::runtime_error("no window is in the foreground");
        return QStringLiteral("🪟 Active Window:\n  Title:  ") + w->title + QStringLiteral("\n  HWND:   ") + QString::number(w->id) +
               QStringLiteral("\n  Size:   ") + window_size_text(w->rect.width(), w->rect.height()) + QStringLiteral("\n  Pos:    x=") +
               QString::number(w->rect.x()) + QStringLiteral(", y=") + QString::number(w->rect.y());
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

QString window_arrange_side_by_side(const QString& title1, const QString& title2) {
    if (!frame().has.windows) return windows_missing_text();
    const QString t1 = title1.toLower(), t2 = title2.toLower();
    WindowId first = 0, second = 0;
    for (const WindowInfo& w : window_sys().list()) {
        const QString t = w.title.toLower();
        if (!first && t.contains(t1)) first = w.id;
        if (!second && t.contains(t2)) second = w.id;
    }
    if (!first) return QStringLiteral("❌ Window 1 nahi mila: ") + title1;
    if (!second) return QStringLiteral("❌ Window 2 nahi mila: ") + title2;
    const QSize screen = window_sys().screen_size();
    const int W = screen.width(), H = screen.height();
    window_sys().restore(first);
    window_sys().restore(second);
    window_sys().move_resize(first, QRect(0, 0, W / 2, H));
    window_sys().move_resize(second, QRect(W / 2, 0, W / 2, H));
    return QStringLiteral("✅ Side-by-side:\n  Left:  ") + title1 + QStringLiteral("\n  Right: ") + title2;
}

}  // namespace quorvane
