#include "window/edge_glow.h"

#include <QDateTime>
#include <exception>

#include "lumbrel/bus.h"
#include "startup/hooks.h"
#include "startup/modules.h"
#include "window/vision_forward.h"
#include "zuvo/log.h"

namespace ovix {

EdgeGlowControl::EdgeGlowControl(WindowHost& host, Modules& mods, VisionForward* vision, QObject* parent)
    : QObject(parent), host_(host), mods_(mods), vision_(vision) {
    now = []() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    if (mods_.HAS_EDGE() && mods_.rimshine()) {
        try {
            edge_ = mods_.rimshine()->make_edge_glow();
            if (edge_) edge_->set_enabled(_load_edge_pref());
        } catch (const std::exception& e) {
            zuvo::log_line(QStringLiteral("[ZUVO]"),
                           QStringLiteral("Edge glow init: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        } catch (...) {
            zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("Edge glow init: unknown error"));
        }
    }
    if (lumbrel::Bus* bus = host_.bus()) connect(bus, &lumbrel::Bus::edge_glow, this, &EdgeGlowControl::_on_edge_glow_toggle);
}

EdgeGlowControl::~EdgeGlowControl() = default;

QString EdgeGlowControl::_edge_mode() const {
    const QString state = host_.voice_state();
    if (state == QLatin1String("error")) return QStringLiteral("error");
    if (now() < host_.screenread_until()) return QStringLiteral("screenread");
    if (state == QLatin1String("speaking") || state == QLatin1String("thinking") || state == QLatin1String("listening"))
        return state;
    if (vision_ && vision_->sharing_active()) return QStringLiteral("screenshare");
    if (vision_ && vision_->camera_active()) return QStringLiteral("camera");
    return QString();
}

void EdgeGlowControl::_update_edge_glow() {
    if (edge_) edge_->set_mode(_edge_mode());
}

void EdgeGlowControl::shutdown() {
    if (!edge_) return;
    edge_->set_enabled(false);
    edge_->_hide_all();
}

void EdgeGlowControl::_on_edge_glow_toggle(bool on) {
    _save_edge_pref(on);
    host_.set_bus_state(QStringLiteral("edge_glow"), on);
    if (edge_) {
        edge_->set_enabled(on);
        _update_edge_glow();
    }
}

}  // namespace ovix
#include "moc_edge_glow.cpp"
