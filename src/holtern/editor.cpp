// Editor discovery through UI Automation, reading a control back, typing by WM_CHAR messages,
// and putting a text on the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QThread>
#include <algorithm>

#include "holtern.h"
#include "internal.h"
#include "zuvo/clock.h"
#include "zuvo/ui_automation.h"

namespace holtern {

namespace P = zuvo::platform;

std::optional<ElementId> _find_editor(std::optional<ElementId> win) {
    if (!win) return std::nullopt;
    struct Candidate {
        bool focus;
        qint64 area;
        ElementId ctrl;
    };
    std::vector<Candidate> found;
    P::UiAutomation& ua = P::ui_automation();
    for (const char* type : {"Document", "Edit"}) {
        std::vector<ElementId> controls;
        try {
            controls = ua.descendants(*win, QLatin1String(type));
        } catch (...) {
            continue;
        }
        for (const ElementId c : controls) {
            try {
                if (ua.is_offscreen(c)) continue;
                const QRect r = ua.rect(c);
                if (r.width() < 200 || r.height() < 60) continue;
                if (!ua.is_enabled(c)) continue;
                found.push_back({ua.has_keyboard_focus(c), qint64(r.width()) * qint64(r.height()), c});
            } catch (...) {
                // this control cannot be examined
            }
        }
    }
    if (found.empty()) return std::nullopt;
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.focus != b.focus) return a.focus;
        return a.area > b.area;
    });
    return found.front().ctrl;
}

QString _text_of(std::optional<ElementId> ctrl) {
    if (!ctrl) return QString();
    try {
        const std::optional<QString> t = P::ui_automation().window_text(*ctrl);
        if (!t) return QString();
        QString out = *t;
        out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return out;
    } catch (...) {
        return QString();
    }
}

void type_wmchar(WindowId h_edit, const QString& text, double max_secs, bool cur_nonempty) {
    P::UiAutomation& ua = P::ui_automation();
    zuvo::Clock& clock = zuvo::clock();
    const QString t = normalise_line_ends(text);
    const double scale = pace_scale(t, max_secs, [](uint ch) { return _base_delay(ch); });
    ua.send_message(h_edit, EM_SETSEL, ~quint64(0), -1);
    if (cur_nonempty) ua.send_message(h_edit, WM_CHAR, 13, 0);
    for (const uint ch : t.toUcs4()) {
        if (ch == '\n') {
            ua.send_message(h_edit, WM_CHAR, 13, 0);
        } else if (ch > 0xFFFF) {
            ua.send_message(h_edit, WM_CHAR, QChar::highSurrogate(ch), 0);
            ua.send_message(h_edit, WM_CHAR, QChar::lowSurrogate(ch), 0);
        } else {
            ua.send_message(h_edit, WM_CHAR, ch, 0);
        }
        clock.sleep(std::max(0.004, _base_delay(ch) * scale));
    }
}

namespace {

// One attempt on the GUI thread: set the text and read it back.
bool clipboard_attempt(const QString& text) {
    bool ok = false;
    auto job = [&] {
        QClipboard* cb = QGuiApplication::clipboard();
        if (!cb) throw std::runtime_error("no clipboard");
        cb->setText(text);
        ok = cb->text() == text;
    };
    if (QThread::currentThread() == qApp->thread()) {
        job();
        return ok;
    }
    std::string error;
    QMetaObject::invokeMethod(qApp, [&] {
        try {
            job();
        } catch (const std::exception& e) {
            error = e.what();
        }
    }, Qt::BlockingQueuedConnection);
    if (!error.empty()) throw std::runtime_error(error);
    return ok;
}

}  // namespace

bool _clipboard_set(const QString& text) {
    try {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw std::runtime_error("clipboard available nahi hai (no GUI application)");
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (clipboard_attempt(text)) return true;
            zuvo::clock().sleep(0.1);
        }
        return false;
    } catch (const std::exception& e) {
        detail::say(QStringLiteral("clipboard: ") + detail::what(e));
        return false;
    }
}

}  // namespace holtern
