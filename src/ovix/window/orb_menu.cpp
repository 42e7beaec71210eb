#include "window/orb_menu.h"

#include <algorithm>
#include <exception>

#include "startup/modules.h"
#include "tuneset/tuneset.h"
#include "window/orb_mode.h"
#include "window/vision_forward.h"
#include "zuvo/log.h"

namespace ovix {

OrbMenu::OrbMenu(WindowHost& host, Modules& mods, OrbMode& orb, VisionForward* vision, QObject* parent)
    : QObject(parent), host_(host), mods_(mods), orb_(orb), vision_(vision) {}

QString OrbMenu::state_text(const QString& voice_state, bool mic_on, QString* color) {
    if (color) color->clear();
    if (!mic_on) {
        if (color) *color = QStringLiteral("#9C99A4");
        return QStringLiteral("Mic off");
    }
    if (voice_state == QLatin1String("listening")) return QStringLiteral("Listening");
    if (voice_state == QLatin1String("speaking")) return QStringLiteral("Speaking");
    if (voice_state == QLatin1String("thinking")) return QStringLiteral("Thinking");
    if (voice_state == QLatin1String("error")) return QStringLiteral("Error");
    return QStringLiteral("Ready");
}

void OrbMenu::_sync_orb_menu() {
    bobbinet::FloatingOrb* orb = orb_._float_orb();
    if (!orb) return;
    const bool guardian = orb_._guardian() && orb_._guardian()->is_running();
    const bool share = vision_ && vision_->sharing_active();
    const bool camera = vision_ && vision_->camera_active();
    const bool mic = host_.mic_on();
    orb->set_menu_state(zuvo::Json{{"mic", mic}, {"guardian", guardian}, {"screenshare", share}, {"camera", camera}});
    QString color;
    const QString text = state_text(host_.voice_state(), mic, &color);
    orb->set_menu_state_text(text, color);
    host_.set_bus_state(QStringLiteral("guardian"), guardian);
    host_.set_bus_state(QStringLiteral("autostart"),
                        mods_.HAS_ORB() && mods_._autostart() && mods_._autostart()->is_enabled());
}

void OrbMenu::_on_orb_float_size(int v) {
    host_.set_bus_state(QStringLiteral("orb_float_size"), v);
    bobbinet::FloatingOrb* orb = orb_._float_orb();
    if (!orb) return;
    orb->set_size(v);
    if (!orb_._orb_mode) orb_._preview_orb(4000);
}

void OrbMenu::_on_orb_ui_scale(int v) {
    host_.set_bus_state(QStringLiteral("orb_ui_scale"), v);
    tuneset::set_(QStringLiteral("orb_ui_scale"), v);
    _apply_orb_ui_scale(v);
}

void OrbMenu::_apply_orb_ui_scale(int pct) {
    double factor = pct / 100.0;
    factor = std::max(0.5, std::min(1.5, factor));
    try {
        host_.set_hero_orb_scale(factor);
        host_.set_voice_orb_size(int(230 * factor));
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("orb scale: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    } catch (...) {
        zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("orb scale: unknown error"));
    }
}

}  // namespace ovix
#include "moc_orb_menu.cpp"
