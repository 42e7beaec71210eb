#pragma once
// The window's larger tools on request: the coder prompt, the manual website-builder prompt,
// the task manager and the sidebar tool keys.
#include <QObject>
#include <QString>
#include <functional>

#include "window/window_host.h"

namespace ovix {

class Handoff;

class SidebarTools : public QObject {
    Q_OBJECT
public:
    SidebarTools(WindowHost& host, Modules& mods, Handoff& handoff, QObject* parent);

    // Seam for the one-line command input: the text and whether OK was pressed.
    std::function<QString(QWidget* parent, const QString& title, const QString& label, bool* ok)> ask_text;

public slots:
    void _on_sidebar_tool(const QString& key);
    void _open_zuvo_coder_prompt();
    void _open_hexaloom_prompt();
    void _open_task_manager();

private:
    WindowHost& host_;
    Modules& mods_;
    Handoff& handoff_;
};

}  // namespace ovix
