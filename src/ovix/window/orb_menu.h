#pragma once
// The floating orb's menu flags and state line, and the two orb size settings.
#include <QObject>
#include <QString>

#include "window/window_host.h"

namespace ovix {

class OrbMode;
class VisionForward;

class OrbMenu : public QObject {
    Q_OBJECT
public:
    OrbMenu(WindowHost& host, Modules& mods, OrbMode& orb, VisionForward* vision, QObject* parent);

    void _sync_orb_menu();
    void _apply_orb_ui_scale(int pct);
    // The menu's state line for an assistant state, with the microphone flag.
    static QString state_text(const QString& voice_state, bool mic_on, QString* color);

public slots:
    void _on_orb_float_size(int v);
    void _on_orb_ui_scale(int v);

private:
    WindowHost& host_;
    Modules& mods_;
    OrbMode& orb_;
    VisionForward* vision_;
};

}  // namespace ovix
