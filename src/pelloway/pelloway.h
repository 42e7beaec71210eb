#pragma once
// Messenger file sender: finds a file anywhere on the PC and sends it to a contact through the
// WhatsApp desktop app by driving its window, its chat search and the clipboard.
//
// The operations here block (searches walk disks, sends wait between key presses on
// zuvo::clock()); the dispatcher runs them off the caller's thread, and every send on one
// thread of its own, so the keys and clipboard contents of two sends never interleave.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zuvo/json.h"
#include "zuvo/later_answer.h"
#include "zuvo/tool.h"
#include "zuvo/window_system.h"

class QThreadPool;

namespace pelloway {

// Shell path of the app's packaged entry, started to open it on Windows.
extern const QString WA_APP_ID;
// The fixed PowerShell program (never looked up on the search path).
extern const QString POWERSHELL;
// Install name of the keyboard-and-mouse facility, named when it is missing.
extern const QString GUI_LIBRARY;

// Extensions a search accepts when no type is asked for (lower case, with the dot).
const QStringList& SENDABLE_EXTS();
// Type words and their extensions, in order.
const std::vector<std::pair<QString, QStringList>>& TYPE_MAP();
// Folder names every walk prunes (compared in lower case).
const QSet<QString>& SKIP_DIRS();

// A drive root: its text ("D:\") and the folder that stands for it.
struct Drive {
    QString text;
    QString path;
};

// "<kib>KB" below 1 MiB, else "<mib with one decimal>MB"; ties to even. `spaced` puts a blank
// before the unit, as the sending replies write it.
QString size_text(qint64 bytes, bool spaced = false);
// The PowerShell command that puts one file on the clipboard as a file-drop list; every kind of
// single quote in the path is doubled so that it stands unchanged inside the quotes.
QString clip_file_command(const QString& filepath);
// The whole argument list of that PowerShell run.
QStringList clip_file_argv(const QString& filepath);

// When a Pelloway finds out which facilities can be used: as it is made, or on a thread of its
// own while the maker goes on (the plugin's load; the tools wait for it).
enum class FacilityProbe { now, on_a_thread };

// Called on that thread before it probes (tests hold the probe there).
void set_facility_probe_hook(std::function<void()> hook);

class Pelloway {
public:
    // Reads the home folder and which facilities can be used; both stay as they are.
    explicit Pelloway(FacilityProbe when = FacilityProbe::now);
    ~Pelloway();
    Pelloway(const Pelloway&) = delete;
    Pelloway& operator=(const Pelloway&) = delete;

    QString USER_HOME;
    bool HAS_GUI = false;   // synthetic keys and clicks can run
    bool HAS_CLIP = false;  // a GUI application owns a clipboard
    bool HAS_GW = false;    // windows can be listed (read by nothing, as before)
    // Returns once the facilities have been probed.
    void await_facilities() const;
    // Their probe on a thread (tests see who waits for it).
    const zuvo::LaterAnswer& facility_probe() const { return *probe_; }

    // Linux start of the app: opens the "whatsapp:" URI; false when nothing handles it.
    // Tests replace it.
    std::function<bool(const QUrl&)> open_url;

    // ---- file search ----
    std::vector<Drive> _get_all_drives() const;
    QStringList _get_search_roots(const QString& folder = QString()) const;
    QStringList _find_files(const QString& filename = QString(), const QString& folder = QString(),
                            const QString& file_type = QString(), bool newest = false) const;
    QString find_file(const QString& filename = QString(), const QString& folder = QString(),
                      const QString& file_type = QString(), bool newest = false) const;

    // ---- driving the messenger ----
    // Keyboard layout request to the window in front, then the text on the clipboard; never fails.
    void _set_clip(const QString& text) const;
    // The app's window brought to the front maximised (the app started first when none is
    // open); none when it could not be started or its window never showed.
    std::optional<zuvo::platform::WindowId> _focus_or_open_wa() const;
    void _wa_search_contact(const QString& contact) const;
    bool _copy_file_to_clipboard(const QString& filepath) const;

    // ---- sending ----
    QString wa_send_file(const QString& contact, const QString& filepath = QString(),
                         const QString& filename = QString(), const QString& folder = QString(),
                         const QString& file_type = QString(), const QString& caption = QString()) const;
    QString wa_send_newest_file(const QString& contact, const QString& folder = QStringLiteral("Downloads"),
                                const QString& file_type = QString(), const QString& caption = QString()) const;
    QString find_and_send_file(const QString& contact, const QString& filename = QString(),
                               const QString& folder = QString(), const QString& file_type = QString(),
                               const QString& caption = QString(), bool newest = false) const;
    QString wa_send_multiple_files(const QString& contact, const QStringList& filepaths,
                                   const QString& caption = QString()) const;

    // ---- the model's tools ----
    // One call's operation with its arguments bound; throws zuvo::ArgsError. Empty for a name
    // outside the map.
    std::function<QString()> bind(const QString& name, const zuvo::Json& args) const;
    // Exactly one of `done`/`failed` runs on `context`'s thread; binding errors and errors a
    // tool lets out go to `failed`. Without a context the call runs on the caller's thread.
    void wa_file_dispatch(const QString& name, const zuvo::Json& args, QObject* context, zuvo::ToolDone done,
                          zuvo::ToolFailed failed = {});

private:
    std::optional<zuvo::platform::WindowId> _find_wa_hwnd() const;
    bool _bring_front(zuvo::platform::WindowId id) const;
    bool start_app() const;
    bool in_front(zuvo::platform::WindowId id) const;
    QThreadPool* send_pool_;
    std::unique_ptr<zuvo::LaterAnswer> probe_;
};

// A parameter block: "type" "object", "properties" with each name's {"type": word}, and
// "required" when `req` is a non-empty list.
zuvo::Json _p(const std::vector<std::pair<std::string, std::string>>& props, const zuvo::Json& req = nullptr);
// The four declarations, in order.
zuvo::Json WA_FILE_TOOL_DECLARATIONS();
// The mapped tool names, in order.
const QStringList& WA_FILE_TOOL_MAP();

}  // namespace pelloway
