// Writing a text into an app: open it, find its window and editor, then message typing or live
// typing, setting the value, and pasting, each checked by reading the editor back.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "holtern.h"
#include "internal.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"
#include "zuvo/ui_automation.h"
#include "zuvo/window_system.h"

namespace holtern {

namespace P = zuvo::platform;

namespace {

bool blank(const QString& s) { return zuvo::strip(s).isEmpty(); }

// White space removed, then full Unicode case folding.
QString squash(const QString& x) {
    QString kept;
    kept.reserve(x.size());
    for (const uint cp : x.toUcs4())
        if (!zuvo::is_py_space(cp)) kept += QString::fromUcs4(&cp, 1);
    if (kept.isEmpty()) return kept;
    const std::u16string src = kept.toStdU16String();
    UErrorCode err = U_ZERO_ERROR;
    const int32_t need = u_strFoldCase(nullptr, 0, src.data(), int32_t(src.size()), U_FOLD_CASE_DEFAULT, &err);
    std::u16string dst(size_t(std::max(need, 0)), u'\0');
    err = U_ZERO_ERROR;
    u_strFoldCase(dst.data(), int32_t(dst.size()), src.data(), int32_t(src.size()), U_FOLD_CASE_DEFAULT, &err);
    if (U_FAILURE(err)) return kept.toCaseFolded();
    return QString::fromStdU16String(dst);
}

// The quoted form of a text for the debug dump, as a Python repr writes it.
QString quoted(const QString& s) {
    const bool dq = s.contains(QLatin1Char('\'')) && !s.contains(QLatin1Char('"'));
    const QChar q = dq ? QLatin1Char('"') : QLatin1Char('\'');
    QString out(q);
    for (const uint cp : s.toUcs4()) {
        if (cp == '\\') out += QLatin1String("\\\\");
        else if (cp == '\n') out += QLatin1String("\\n");
        else if (cp == '\r') out += QLatin1String("\\r");
        else if (cp == '\t') out += QLatin1String("\\t");
        else if (cp == q.unicode()) out += QLatin1Char('\\') + q;
        else if (cp < 0x20 || cp == 0x7F) out += QStringLiteral("\\x%1").arg(cp, 2, 16, QLatin1Char('0'));
        else if (cp >= 0x80 && !u_isprint(UChar32(cp))) {
            if (cp <= 0xFF) out += QStringLiteral("\\x%1").arg(cp, 2, 16, QLatin1Char('0'));
            else if (cp <= 0xFFFF) out += QStringLiteral("\\u%1").arg(cp, 4, 16, QLatin1Char('0'));
            else out += QStringLiteral("\\U%1").arg(cp, 8, 16, QLatin1Char('0'));
        } else out += QString::fromUcs4(&cp, 1);
    }
    return out + q;
}

QString kind_of(const std::exception& e) {
    if (dynamic_cast<const P::UiAutomationError*>(&e)) return QStringLiteral("UiAutomationError");
    if (dynamic_cast<const ForegroundError*>(&e)) return QStringLiteral("ForegroundError");
    if (dynamic_cast<const std::invalid_argument*>(&e)) return QStringLiteral("ValueError");
    return QStringLiteral("RuntimeError");
}

void chord(const char* combo) {
    const P::InputOutcome o = P::synthetic_input().hotkey(QLatin1String(combo));
    if (!o.ok) throw std::runtime_error(zuvo::u8(QStringLiteral("%1 nahi bheja ja saka: %2").arg(QLatin1String(combo), o.error)));
}

bool is_window(WindowId h) { return h != 0 && P::window_system().window(h).has_value(); }

// The control's text as it stands; none when it cannot be read.
std::optional<QString> read_text(ElementId ctrl) {
    try {
        return P::ui_automation().window_text(ctrl);
    } catch (...) {
        return std::nullopt;
    }
}

void set_written(WriteResult& out, const QString& verb, int n) {
    out.ok = true;
    out.status = QStringLiteral("written");
    out.message = QStringLiteral("✍️ ") + out.name + QStringLiteral(" mein ") + verb + QStringLiteral(" (%1 akshar)").arg(n);
}

}  // namespace

WriteResult write_text(const QString& query, const QString& text, double wait, bool animate) {
    const OpenResult r = open_app(query);
    WriteResult out;
    static_cast<OpenResult&>(out) = r;
    if (!r.found || !r.ok || blank(text)) return out;

    P::UiAutomation& ua = P::ui_automation();
    zuvo::Clock& clock = zuvo::clock();
    bool com = false;
    const int N = zuvo::len_chars(text);
    try {
        try {
            com = ua.init_thread();
        } catch (...) {
            // without the thread set-up the steps below still try; `com` stays false
        }

        WindowId hwnd = r.hwnd.value_or(0);
        const double end = clock.wall() + wait;
        std::optional<ElementId> win, ctrl;
        while (clock.wall() < end) {
            if (hwnd == 0 || !is_window(hwnd)) {
                hwnd = 0;
                const AppIndex index = ensure_index();
                for (const AppEntry& e : *index) {
                    if (e.name != r.name) continue;
                    const std::vector<WindowId> m = _match_windows(e, _visible_windows());
                    if (!m.empty()) hwnd = m.front();
                    break;
                }
            }
            if (hwnd != 0) {
                win = ua.window_element(hwnd);
                ctrl = _find_editor(win);
                if (ctrl) break;
            }
            clock.sleep(0.5);
        }

        auto verify = [&]() -> bool {
            const QString want = squash(text);
            if (want.isEmpty()) return false;
            if (squash(_text_of(ctrl)).contains(want)) return true;
            const std::optional<ElementId> c = _find_editor(win);
            return c && squash(_text_of(c)).contains(want);
        };
        auto dump = [&] {
            if (qEnvironmentVariableIsEmpty("ZEDO_VIVAD")) return;
            const std::optional<ElementId> c2 = _find_editor(win);
            zuvo::log_line(QStringLiteral("[Apps][debug]"), QStringLiteral("expected: ") + quoted(zuvo::cut_chars(text, 60)));
            zuvo::log_line(QStringLiteral("[Apps][debug]"),
                           QStringLiteral("got     : ") + (c2 ? quoted(zuvo::cut_chars(_text_of(c2), 80)) : QStringLiteral("None")));
        };
        auto finish = [&](WriteResult& result) -> WriteResult {
            if (com) {
                try {
                    ua.end_thread();
                } catch (...) {
                    // releasing the thread set-up cannot change the result
                }
            }
            return result;
        };

        if (!ctrl) {
            out.ok = false;
            out.status = QStringLiteral("no_editor");
            out.message = QStringLiteral("⚠️ ") + out.name +
                          QStringLiteral(" khul gaya par usme likhne ki jagah (editor) nahi mili — ye app text-editor nahi lagta.");
            return finish(out);
        }

        focus_window(hwnd);
        std::optional<QString> cur_read = read_text(*ctrl);
        QString cur = _text_of(ctrl);

        if (!blank(cur) && _norm(r.name).contains(QLatin1String("notepad"))) {
            try {
                chord("ctrl+n");
                clock.sleep(0.9);
                if (const auto c = _find_editor(win)) ctrl = c;
                cur_read = read_text(*ctrl);
                cur = _text_of(ctrl);
            } catch (...) {
                // no new tab: the text goes after what is already there
            }
        }

        QString new_val = cur;
        if (!cur.isEmpty() && !cur.endsWith(QLatin1Char('\n'))) new_val += QLatin1Char('\n');
        new_val += text;
        const double window_secs = std::min(3.0 + N / 90.0, 14.0);

        if (animate) {
            WindowId h_edit = 0;
            try {
                h_edit = ua.native_window(*ctrl);
            } catch (...) {
                h_edit = 0;
            }
            bool msg_tried = false;
            if (h_edit != 0) {
                try {
                    msg_tried = true;
                    type_wmchar(h_edit, text, 22.0, !blank(cur));
                    const double vend = clock.wall() + window_secs;
                    while (clock.wall() < vend) {
                        if (verify()) break;
                        clock.sleep(0.4);
                    }
                    if (verify()) {
                        set_written(out, QStringLiteral("type kar diya"), N);
                        return finish(out);
                    }
                    detail::say(QStringLiteral("WM_CHAR typing verify fail — UIA se theek kar raha hoon"));
                    dump();
                } catch (const std::exception& e) {
                    detail::say(QStringLiteral("WM_CHAR typing: ") + detail::what(e));
                }
            }
            if (!msg_tried) {
                try {
                    bool front = false;
                    for (int attempt = 0; attempt < 8 && !front; ++attempt) {
                        focus_window(hwnd);
                        clock.sleep(0.25);
                        front = detail::foreground() == hwnd;
                    }
                    if (!front) throw std::runtime_error("app foreground mein nahi aayi");
                    try {
                        ua.set_focus(*ctrl);
                    } catch (...) {
                        // focus is a hint; the keys go to the window in front
                    }
                    chord("ctrl+end");
                    clock.sleep(0.15);
                    if (!blank(cur)) _send_vk(VK_RETURN);
                    type_humanlike(hwnd, text);
                    const double vend = clock.wall() + window_secs;
                    while (clock.wall() < vend) {
                        clock.sleep(0.4);
                        if (verify()) break;
                    }
                    if (verify()) {
                        set_written(out, QStringLiteral("type kar diya"), N);
                        return finish(out);
                    }
                    detail::say(QStringLiteral("live typing verify fail — UIA se theek kar raha hoon"));
                    dump();
                } catch (const std::exception& e) {
                    detail::say(QStringLiteral("live typing: ") + detail::what(e));
                }
            }
        }

        // Setting the whole value would drop a document whose text could not be read.
        if (cur_read) {
            try {
                try {
                    ua.set_value(*ctrl, new_val);
                } catch (...) {
                    ua.set_edit_text(*ctrl, new_val);
                }
                clock.sleep(0.4);
                if (verify()) {
                    set_written(out, QStringLiteral("likh diya"), N);
                    return finish(out);
                }
            } catch (const std::exception& e) {
                detail::say(QStringLiteral("UIA set: ") + detail::what(e));
            }
        }

        if (_clipboard_set(text)) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                focus_window(hwnd);
                clock.sleep(0.4);
                try {
                    ua.set_focus(*ctrl);
                } catch (...) {
                    // focus is a hint; the paste goes to the window in front
                }
                chord("ctrl+end");
                chord("ctrl+v");
                clock.sleep(0.7);
                if (verify()) {
                    set_written(out, QStringLiteral("likh diya"), N);
                    return finish(out);
                }
            }
        }
        out.ok = false;
        out.status = QStringLiteral("not_written");
        out.message = QStringLiteral("⚠️ ") + out.name +
                      QStringLiteral(" khul gaya par text likha nahi ja saka (app text-input allow nahi kar rahi?)");
        return finish(out);
    } catch (const std::exception& e) {
        if (com) {
            try {
                ua.end_thread();
            } catch (...) {
                // the original error is the one reported
            }
        }
        out.ok = false;
        out.status = QStringLiteral("error");
        out.message = QStringLiteral("❌ Likhne mein error: ") + kind_of(e) + QStringLiteral(": ") + detail::what(e);
        return out;
    }
}

}  // namespace holtern
