#include <QClipboard>
#include <QGuiApplication>

#include "trevix/desktop.h"
#include "trevix/module.h"
#include "zuvo/clock.h"
#include "zuvo/os.h"
#include "zuvo/program_runner.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace trevix {

using namespace zuvo::platform;

namespace {

void wait(double s) { zuvo::clock().sleep(s); }

std::vector<WindowInfo> windows() {
    auto& ws = window_system();
    if (!ws.available()) throw AutomationError(zuvo::u8(ws.backend_name()) + " is not available (no display)");
    std::vector<WindowInfo> out;
    for (const WindowInfo& w : ws.list())
        if (w.visible) out.push_back(w);
    return out;
}

std::vector<WindowInfo> with_title(const QString& part) {
    std::vector<WindowInfo> out;
    for (const WindowInfo& w : windows())
        if (w.title.contains(part, Qt::CaseInsensitive)) out.push_back(w);
    return out;
}

void activate(const WindowInfo& w) {
    const WindowOutcome o = window_system().activate(w.id);
    if (!o.ok) throw AutomationError("Error code from Windows: " + zuvo::u8(o.error));
}

void clear_clipboard() {
    if (!flags().CLIP_OK) {
        ClipboardAutomation::set(QString());
        return;
    }
    on_gui_thread([] {
        if (QClipboard* c = QGuiApplication::clipboard()) c->clear();
    });
}

QString not_installed() { return Automation::library_name() + QStringLiteral(" not installed"); }

}  // namespace

QString ClipboardAutomation::get() {
    if (flags().CLIP_OK) {
        try {
            QString text;
            bool ok = false;
            on_gui_thread([&] {
                if (QClipboard* c = QGuiApplication::clipboard()) {
                    text = c->text();
                    ok = true;
                }
            });
            if (ok) return text;
        } catch (...) {
            // falls back to the next way of reading the clipboard
        }
    }
    if (is_windows()) {
        try {
            RunOptions o;
            o.program = QStringLiteral("powershell");
            o.args = QStringList{QStringLiteral("-command"), QStringLiteral("Get-Clipboard")};
            o.timeout_ms = -1;
            const ProgramOutcome out = program_runner().run(o);
            if (out.started) return zuvo::strip(QString::fromUtf8(out.out).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        } catch (...) {
            // no way left: the clipboard reads as empty
        }
    }
    return QString();
}

bool ClipboardAutomation::set(const QString& text) {
    if (flags().CLIP_OK) {
        try {
            bool ok = false;
            on_gui_thread([&] {
                if (QClipboard* c = QGuiApplication::clipboard()) {
                    c->setText(text);
                    ok = true;
                }
            });
            if (ok) return true;
        } catch (...) {
            // falls back to the next way of setting the clipboard
        }
    }
    if (is_windows()) {
        try {
            // The text arrives on standard input: no character of it reaches the command.
            RunOptions o;
            o.program = QStringLiteral("powershell");
            o.args = QStringList{QStringLiteral("-command"),
                      QStringLiteral("$t = [Console]::In.ReadToEnd(); Set-Clipboard -Value $t")};
            o.stdin_data = text.toUtf8();
            o.timeout_ms = -1;
            if (program_runner().run(o).succeeded()) return true;
        } catch (...) {
            // no way left: false says the clipboard was not set
        }
    }
    return false;
}

Copied ClipboardAutomation::copy_from_app(const QString& window_title) {
    if (!flags().INPUT_OK) return {false, not_installed()};
    try {
        const auto found = with_title(window_title);
        if (found.empty()) return {false, QStringLiteral("Window '") + window_title + QStringLiteral("' not found")};
        clear_clipboard();
        activate(found.front());
        wait(0.3);
        Automation::chord({QStringLiteral("ctrl"), QStringLiteral("a")});
        wait(0.1);
        Automation::chord({QStringLiteral("ctrl"), QStringLiteral("c")});
        wait(0.2);
        const QString text = get();
        if (text.isEmpty()) return {false, QStringLiteral("Nothing copied from '") + window_title + QLatin1Char('\'')};
        return {true, text};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Error: ") + QString::fromUtf8(e.what())};
    }
}

bool ClipboardAutomation::paste_to_app(const QString& window_title, const QString& text) {
    if (!flags().INPUT_OK) return false;
    try {
        set(text);
        const auto found = with_title(window_title);
        if (found.empty()) return false;
        activate(found.front());
        wait(0.3);
        Automation::chord({QStringLiteral("ctrl"), QStringLiteral("v")});
        return true;
    } catch (...) {
        return false;
    }
}

zuvo::Json ClipboardAutomation::run_in_vscode(const QString& code) {
    zuvo::Json out = zuvo::Json::object();
    out["success"] = false;
    if (!flags().INPUT_OK) {
        out["error"] = zuvo::u8(not_installed());
        return out;
    }
    try {
        set(code);
        std::vector<WindowInfo> editors;
        for (const WindowInfo& w : windows())
            if (w.title.toLower().contains(QLatin1String("visual studio code"))) editors.push_back(w);
        if (editors.empty()) {
            out["error"] = "VSCode not found";
            return out;
        }
        activate(editors.front());
        wait(0.4);
        Automation::chord({QStringLiteral("ctrl"), QStringLiteral("`")});
        wait(0.6);
        Automation::chord({QStringLiteral("ctrl"), QStringLiteral("v")});
        wait(0.1);
        Automation::press(QStringLiteral("enter"));
        out["success"] = true;
        out["message"] = "Code pasted and run in VSCode";
        return out;
    } catch (const std::exception& e) {
        out["error"] = e.what();
        return out;
    }
}

}  // namespace trevix
