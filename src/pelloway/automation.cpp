// Driving the messenger: its window, its chat search and the clipboard.
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "internal.h"
#include "pelloway.h"
#include "zuvo/clock.h"
#include "zuvo/log.h"
#include "zuvo/os.h"
#include "zuvo/program_runner.h"
#include "zuvo/synthetic_input.h"
#include "zuvo/text.h"

namespace pelloway {

using zuvo::platform::WindowId;

const QString WA_APP_ID = QStringLiteral("shell:AppsFolder\\5319275A.WhatsAppDesktop_cv1g1gvanyjgm!App");
const QString POWERSHELL = QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");

namespace {

constexpr quint32 ENGLISH_US_LAYOUT = 0x04090409;
constexpr int WINDOW_POLLS = 18;
constexpr int CLIP_FILE_TIMEOUT_MS = 10000;

}  // namespace

void wait(double seconds) { zuvo::clock().sleep(seconds); }

// A key the facility refuses is an error of the send, not a reply.
void press_key(const QString& combo) {
    const auto o = zuvo::platform::synthetic_input().hotkey(combo);
    if (!o.ok) throw std::runtime_error(zuvo::u8(QStringLiteral("%1: %2").arg(combo, o.error)));
}

bool on_gui_thread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app)) return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(
        app,
        [fn, state] {
            fn();
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
            state->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->cv.wait_for(lock, std::chrono::seconds(5), [&] { return state->done; });
}

QString clip_file_command(const QString& filepath) {
    QString literal;
    for (const QChar c : filepath) {
        literal += c;
        if (c == QChar(0x27) || c == QChar(0x2018) || c == QChar(0x2019) || c == QChar(0x201A) || c == QChar(0x201B))
            literal += c;
    }
    return QStringLiteral(
               "Add-Type -AssemblyName System.Windows.Forms; $fc = New-Object "
               "System.Collections.Specialized.StringCollection; $fc.Add('%1') | Out-Null; "
               "[System.Windows.Forms.Clipboard]::SetFileDropList($fc)")
        .arg(literal);
}

QStringList clip_file_argv(const QString& filepath) {
    return {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-Command"), clip_file_command(filepath)};
}

void Pelloway::_set_clip(const QString& text) const {
    auto& windows = zuvo::platform::window_system();
    if (const auto front = windows.active()) windows.request_keyboard_layout(front->id, ENGLISH_US_LAYOUT);
    wait(0.05);
    on_gui_thread([text] { QGuiApplication::clipboard()->setText(text); });
}

std::optional<WindowId> Pelloway::_find_wa_hwnd() const {
    for (const auto& w : zuvo::platform::window_system().list())
        if (w.visible && w.title.contains(QLatin1String("WhatsApp"))) return w.id;
    return std::nullopt;
}

bool Pelloway::_bring_front(WindowId id) const {
    auto& windows = zuvo::platform::window_system();
    windows.restore(id);
    wait(0.3);
    windows.activate(id);
    windows.maximize(id);
    wait(1.0);
    return true;
}

bool system_open_url(const QUrl& url) {
    // A URI nothing handles would "open" without effect.
    const auto handler = zuvo::platform::program_runner().run(
        QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + url.scheme()},
        5000);
    if (!handler.succeeded() || handler.out.trimmed().isEmpty()) return false;
    auto opened = std::make_shared<std::atomic<bool>>(false);
    on_gui_thread([url, opened] { opened->store(QDesktopServices::openUrl(url)); });
    return opened->load();
}

bool Pelloway::start_app() const {
    if (zuvo::platform::is_windows()) {
        auto& runner = zuvo::platform::program_runner();
        if (runner.start_detached(POWERSHELL, {QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
                                               QStringLiteral("Start-Process '%1'").arg(WA_APP_ID)}))
            return true;
        return runner.start_detached(QStringLiteral("cmd"),
                                     {QStringLiteral("/c"), QStringLiteral("start"), QStringLiteral("whatsapp:")});
    }
    return open_url && open_url(QUrl(QStringLiteral("whatsapp:")));
}

std::optional<WindowId> Pelloway::_focus_or_open_wa() const {
    if (const auto id = _find_wa_hwnd()) {
        if (_bring_front(*id)) return id;
        return std::nullopt;
    }
    if (!start_app()) return std::nullopt;
    for (int i = 0; i < WINDOW_POLLS; ++i) {
        wait(0.5);
        if (const auto id = _find_wa_hwnd()) {
            if (_bring_front(*id)) return id;
            return std::nullopt;
        }
    }
    // Keys pressed now would land in whatever window has the focus.
    zuvo::log_line(QStringLiteral("[WA]"), QStringLiteral("Window detect nahi hua, continue anyway..."));
    return std::nullopt;
}

bool Pelloway::in_front(WindowId id) const {
    const auto front = zuvo::platform::window_system().active();
    return front && front->id == id;
}

void Pelloway::_wa_search_contact(const QString& contact) const {
    const QString name = zuvo::strip(contact);
    if (name.isEmpty()) return;
    press_key(QStringLiteral("ctrl+f"));
    wait(1.2);
    press_key(QStringLiteral("ctrl+a"));
    wait(0.15);
    press_key(QStringLiteral("delete"));
    wait(0.2);
    _set_clip(name);
    press_key(QStringLiteral("ctrl+v"));
    wait(2.8);
    press_key(QStringLiteral("down"));
    wait(0.5);
    press_key(QStringLiteral("enter"));
    wait(2.0);
    wait(0.5);
}

bool Pelloway::_copy_file_to_clipboard(const QString& filepath) const {
    if (!zuvo::platform::is_windows()) {
        // The file manager's copy: the file's URI as text/uri-list.
        const QUrl url = QUrl::fromLocalFile(filepath);
        const bool ok = on_gui_thread([url] {
            auto* data = new QMimeData;
            data->setUrls({url});
            QGuiApplication::clipboard()->setMimeData(data);
        });
        if (!ok) zuvo::log_line(QStringLiteral("[ClipFile]"), QStringLiteral("no clipboard (no GUI application)"));
        return ok;
    }
    zuvo::platform::RunOptions run;
    run.program = POWERSHELL;
    run.args = clip_file_argv(filepath);
    run.timeout_ms = CLIP_FILE_TIMEOUT_MS;
    const auto out = zuvo::platform::program_runner().run(run);
    if (!out.started) {
        zuvo::log_line(QStringLiteral("[ClipFile]"), QStringLiteral("cannot start ") + POWERSHELL);
        return false;
    }
    if (out.timed_out) {
        zuvo::log_line(QStringLiteral("[ClipFile]"), QStringLiteral("timed out after %1 seconds").arg(CLIP_FILE_TIMEOUT_MS / 1000));
        return false;
    }
    return out.exit_code == 0;
}

}  // namespace pelloway
