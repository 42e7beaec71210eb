#pragma once
// Events that background threads post to the main window, and two small hooks.
#include <QEvent>
#include <QString>

namespace ovix {

// The outcome of a website build or deploy.
class HexaloomEvent : public QEvent {
public:
    static QEvent::Type TYPE();
    explicit HexaloomEvent(const QString& msg, bool success = true) : QEvent(TYPE()), msg(msg), success(success) {}
    QString msg;
    bool success;
};

// A quick reply or an alarm text; `speak`: whether the assistant should say it aloud.
class QuickEvent : public QEvent {
public:
    static QEvent::Type TYPE();
    explicit QuickEvent(const QString& msg, bool speak = true) : QEvent(TYPE()), msg(msg), speak(speak) {}
    QString msg;
    bool speak;
};

// Registered like the others; nothing posts it.
class ZuvoCoderDoneEvent : public QEvent {
public:
    static QEvent::Type TYPE();
    explicit ZuvoCoderDoneEvent(const QString& summary, bool success = true)
        : QEvent(TYPE()), summary(summary), success(success) {}
    QString summary;
    bool success;
};

// Built-in test of whether a text asks for a website (used when scribbard is missing).
bool builtin_is_website_command(const QString& text);

// The "edge_glow" preference of the settings file; true when absent or unreadable.
bool _load_edge_pref();
void _save_edge_pref(bool on);

}  // namespace ovix
