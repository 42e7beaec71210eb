#pragma once
// Start at login and the screen guardian: their switches, the guardian's busy test and its
// alerts.
#include <QObject>
#include <QString>

#include "window/window_host.h"

namespace ovix {

class OrbMode;
class OrbMenu;
class VisionForward;

class GuardianControl : public QObject {
    Q_OBJECT
public:
    GuardianControl(WindowHost& host, Modules& mods, OrbMode& orb, OrbMenu& menu, VisionForward* vision,
                    QObject* parent);

    // Called on the guardian's own thread: reads the share state and the assistant state only.
    bool _guardian_busy() const;

public slots:
    void _on_autostart_toggle(bool on);
    void _on_guardian_toggle(bool on);
    void _on_guardian_alert(const QString& text);

private:
    WindowHost& host_;
    Modules& mods_;
    OrbMode& orb_;
    OrbMenu& menu_;
    VisionForward* vision_;
};

}  // namespace ovix
