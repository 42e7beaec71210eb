#pragma once
// Helpers shared by the module's own files.
#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>

namespace pelloway {

std::filesystem::path to_path(const QString& text);
QString from_path(const std::filesystem::path& path);
// The path as the user sees it: separators native, doubled ones, "." and ".." resolved.
QString path_text(const std::filesystem::path& path);
// Modification day as "07-03-2025" (local time).
QString date_text(const QFileInfo& info);

// A wait of a send, on the clock tests can script.
void wait(double seconds);
// One key or chord ("ctrl+v") to the window with the focus; a refusal throws.
void press_key(const QString& combo);

// Runs `fn` on the GUI thread and waits for it (at once when already there); false when no GUI
// application runs or it did not answer in time.
bool on_gui_thread(const std::function<void()>& fn);
// Opens a URI with the desktop's handler for its scheme; false when none is registered.
bool system_open_url(const QUrl& url);

}  // namespace pelloway
