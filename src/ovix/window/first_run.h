#pragma once
// First-run setup: once per settings file, offers start at login and the screen guardian.
#include <QObject>

#include "window/window_host.h"

class QDialog;
class QTimer;

namespace ovix {

class GuardianControl;

// Fills `dlg` with the first-run dialog: its look, the two boxes (named "autostart" and
// "guardian", both ticked) and the buttons that accept or reject it.
void build_first_run_dialog(QDialog& dlg);

class FirstRun : public QObject {
    Q_OBJECT
public:
    FirstRun(WindowHost& host, Modules& mods, GuardianControl& guardian, const PartTimings& timings,
             QObject* parent);

    // What the entry programs do after showing the window on a normal start: first_run_setup
    // after the first-run delay. The timer dies with the window.
    void schedule();
    QTimer* timer() const { return timer_; }

public slots:
    void first_run_setup();

private:
    WindowHost& host_;
    Modules& mods_;
    GuardianControl& guardian_;
    QTimer* timer_ = nullptr;
};

}  // namespace ovix
