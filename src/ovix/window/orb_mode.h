#pragma once
// The floating orb and background mode: the window steps aside into the orb on minimise or at a
// background start, comes back on request, and carries out the orb menu's and tray's actions.
#include <QObject>
#include <QRect>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "bobbinet_api.h"
#include "sentrel_api.h"
#include "window/window_host.h"

class QEvent;

namespace ovix {

class Tray;
class OrbMenu;
class GuardianControl;
class VisionForward;

class OrbMode : public QObject {
    Q_OBJECT
public:
    OrbMode(WindowHost& host, Modules& mods, const PartTimings& timings, QObject* parent);
    ~OrbMode() override;

    // The parts it works with; set before _init_float_orb.
    Tray* tray = nullptr;
    OrbMenu* menu = nullptr;
    GuardianControl* guardian_control = nullptr;
    VisionForward* vision = nullptr;

    // Creates the orb, the guardian and the tray, connects the bus's orb settings, applies the
    // stored orb scale and starts the guardian when the preferences ask for it.
    void _init_float_orb();

    bobbinet::FloatingOrb* _float_orb() const { return orb_.get(); }
    sentrel::ScreenGuardian* _guardian() const { return guardian_.get(); }
    bool _orb_mode = false;
    int _preview_token = 0;
    bool _was_maximized = false;
    std::optional<QRect> _saved_geom;

    void _enter_orb_mode();
    void _show_main();
    void start_in_background();
    // The window's changeEvent, called before the base class's.
    void change_event(QEvent* e);
    void _preview_orb(int ms = 5000);
    // The close handler: stops the guardian and hides the orb.
    void shutdown();

public slots:
    void _on_orb_action(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Guards the window for the guardian's thread, which calls back into it.
    struct Alive {
        std::mutex m;
        bool alive = true;
    };

    WindowHost& host_;
    Modules& mods_;
    PartTimings timings_;
    std::unique_ptr<bobbinet::FloatingOrb> orb_;
    std::unique_ptr<sentrel::ScreenGuardian> guardian_;
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
};

}  // namespace ovix
