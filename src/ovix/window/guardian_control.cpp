#include "window/guardian_control.h"

#include "startup/modules.h"
#include "tuneset/tuneset.h"
#include "window/orb_menu.h"
#include "window/orb_mode.h"
#include "window/vision_forward.h"

namespace ovix {

GuardianControl::GuardianControl(WindowHost& host, Modules& mods, OrbMode& orb, OrbMenu& menu, VisionForward* vision,
                                 QObject* parent)
    : QObject(parent), host_(host), mods_(mods), orb_(orb), menu_(menu), vision_(vision) {}

void GuardianControl::_on_autostart_toggle(bool on) {
    if (!mods_.HAS_ORB() || !mods_._autostart()) return;
    const bool ok = on ? mods_._autostart()->enable(true) : mods_._autostart()->disable();
    if (!ok)
        host_.add_error(QStringLiteral("Startup setting badal nahi paayi"));
    else if (on)
        host_.add_sys(QStringLiteral("🚀 ZUVO ab Windows start par khud chalu hogi (orb ke saath)"));
    else
        host_.add_sys(QStringLiteral("ZUVO ka Windows startup band kiya"));
    host_.set_bus_state(QStringLiteral("autostart"), mods_._autostart()->is_enabled());
}

void GuardianControl::_on_guardian_toggle(bool on) {
    sentrel::ScreenGuardian* g = orb_._guardian();
    if (!g) return;
    tuneset::set_(QStringLiteral("guardian"), on);
    host_.set_bus_state(QStringLiteral("guardian"), on);
    if (on) {
        g->start();
        host_.add_sys(QStringLiteral("👁 Screen Guardian ON — ZUVO screen dekhti rahegi aur kuch galat dikhe to batayegi"));
    } else {
        g->stop();
        host_.add_sys(QStringLiteral("👁 Screen Guardian OFF"));
    }
    menu_._sync_orb_menu();
}

bool GuardianControl::_guardian_busy() const {
    if (vision_ && vision_->sharing_active()) return true;
    const QString s = host_.voice_state();
    return s == QLatin1String("speaking") || s == QLatin1String("thinking");
}

void GuardianControl::_on_guardian_alert(const QString& text) {
    host_.add_warning(QStringLiteral("👁 Screen Guardian: ") + text);
    if (bobbinet::FloatingOrb* orb = orb_._float_orb()) {
        if (!orb->isVisible()) orb_._preview_orb(15000);
        orb->say(text, QStringLiteral("warn"), 14000);
    }
    if (host_.has_worker())
        host_.send_text(QStringLiteral("Ye chetawani user ko chhote mein bolkar suna do ('Sir,' se shuru, kuch aur add "
                                       "mat karo): ") +
                        text);
}

}  // namespace ovix
#include "moc_guardian_control.cpp"
