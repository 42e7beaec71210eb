#pragma once
// Clipboard and app automation, and trevix's use of the synthetic input: fail-safe corner and
// a pause after every action.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "zuvo/json.h"

namespace trevix {

class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every action first refuses to run while the pointer rests in a screen corner, raises on
// failure and pauses 0.05 s afterwards.
class Automation {
public:
    Automation() = delete;
    static constexpr double PAUSE = 0.05;
    static QString library_name();
    static QString install_hint();
    static void chord(const QStringList& keys);
    static void press(const QString& key);
    // Each character its own keystroke, `interval` seconds apart.
    static void type(const QString& text, double interval);
    static void click(const QPoint& at, int clicks);
    static void scroll(int steps);
    static void move(const QPoint& to);
};

struct Copied {
    bool ok = false;
    QString text;  // what was copied, or the failure text
};

class ClipboardAutomation {
public:
    ClipboardAutomation() = delete;
    static QString get();
    static bool set(const QString& text);
    // Empties the clipboard first; an empty copy is a failure.
    static Copied copy_from_app(const QString& window_title);
    static bool paste_to_app(const QString& window_title, const QString& text);
    static zuvo::Json run_in_vscode(const QString& code);
};

}  // namespace trevix
