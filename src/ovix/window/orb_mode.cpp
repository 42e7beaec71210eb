#include "window/orb_mode.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <exception>

#include "lumbrel/bus.h"
#include "startup/modules.h"
#include "tuneset/tuneset.h"
#include "window/guardian_control.h"
#include "window/orb_menu.h"
#include "window/tray.h"
#include "window/vision_forward.h"
#include "zuvo/error.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

namespace {

int as_int(const zuvo::Json& v, int def) {
    if (v.is_number_integer()) return int(v.get<long long>());
    if (v.is_number()) return int(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        bool ok = false;
        const int n = zuvo::qs(v.get<std::string>()).trimmed().toInt(&ok);
        if (ok) return n;
    }
    return def;
}

}  // namespace

OrbMode::OrbMode(WindowHost& host, Modules& mods, const PartTimings& timings, QObject* parent)
    : QObject(parent), host_(host), mods_(mods), timings_(timings) {}

OrbMode::~OrbMode() {
    if (guardian_) guardian_->stop();
    std::lock_guard<std::mutex> lock(alive_->m);
    alive_->alive = false;
}

void OrbMode::_init_float_orb() {
    _orb_mode = false;
    orb_.reset();
    guardian_.reset();
    _preview_token = 0;
    if (mods_.HAS_ORB() && mods_.bobbinet() && mods_.sentrel()) {
        try {
            orb_ = mods_.bobbinet()->make_orb();
            if (!orb_) throw std::runtime_error("no floating orb");
            if (QObject* o = orb_->object()) {
                connect(o, SIGNAL(action(QString)), this, SLOT(_on_orb_action(QString)));
                o->installEventFilter(this);  // its menu is synced as it opens
            }
            std::shared_ptr<Alive> alive = alive_;
            GuardianControl* gc = guardian_control;
            WindowHost* host = &host_;
            sentrel::BusyFn busy = [alive, gc]() {
                std::lock_guard<std::mutex> lock(alive->m);
                return alive->alive && gc && gc->_guardian_busy();
            };
            sentrel::ApiKeyFn key = [alive, host]() {
                std::lock_guard<std::mutex> lock(alive->m);
                return alive->alive ? host->api_key() : QString();
            };
            guardian_ = mods_.sentrel()->make_guardian(busy, key);
            if (guardian_ && guardian_->object() && gc)
                connect(guardian_->object(), SIGNAL(sig_alert(QString)), gc, SLOT(_on_guardian_alert(QString)),
                        Qt::QueuedConnection);
            if (tray) tray->_init_tray();
        } catch (...) {
            zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("Floating orb init: ") + zuvo::describe_exception(std::current_exception()));
            orb_.reset();
        }
    }
    if (lumbrel::Bus* bus = host_.bus()) {
        connect(bus, &lumbrel::Bus::orb_on_minimize, this, [this](bool on) {
            tuneset::set_(QStringLiteral("orb_on_minimize"), on);
            host_.set_bus_state(QStringLiteral("orb_on_minimize"), on);
        });
        if (menu) {
            connect(bus, &lumbrel::Bus::orb_float_size, menu, &OrbMenu::_on_orb_float_size);
            connect(bus, &lumbrel::Bus::orb_ui_scale, menu, &OrbMenu::_on_orb_ui_scale);
        }
        if (guardian_control) {
            connect(bus, &lumbrel::Bus::autostart, guardian_control, &GuardianControl::_on_autostart_toggle);
            connect(bus, &lumbrel::Bus::guardian, guardian_control, &GuardianControl::_on_guardian_toggle);
        }
        connect(bus, &lumbrel::Bus::guardian_interval, this, [this](int v) {
            tuneset::set_(QStringLiteral("guardian_interval"), v);
            host_.set_bus_state(QStringLiteral("guardian_interval"), v);
        });
        connect(bus, &lumbrel::Bus::orb_preview, this, [this]() { _preview_orb(6000); });
    }
    if (menu) menu->_apply_orb_ui_scale(as_int(tuneset::get(QStringLiteral("orb_ui_scale"), 100), 100));
    if (guardian_ && zuvo::truthy(tuneset::get(QStringLiteral("guardian"), false))) guardian_->start();
}

bool OrbMode::eventFilter(QObject* watched, QEvent* e) {
    // The orb's menu opens on the release of a press on the orb: synced at the press.
    if (e->type() == QEvent::MouseButtonPress && menu && orb_ && watched == orb_->object()) menu->_sync_orb_menu();
    return QObject::eventFilter(watched, e);
}

void OrbMode::_enter_orb_mode() {
    if (!orb_ || _orb_mode) return;
    _orb_mode = true;
    QWidget* w = host_.widget();
    _was_maximized = w->windowState().testFlag(Qt::WindowMaximized);
    _saved_geom = w->normalGeometry();
    w->hide();
    orb_->show_orb();
    host_.orb_shown_or_hidden();
    if (menu) menu->_sync_orb_menu();
}

void OrbMode::_show_main() {
    _orb_mode = false;
    if (orb_) orb_->hide_orb();
    host_.orb_shown_or_hidden();
    QWidget* w = host_.widget();
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    if (_was_maximized) {
        w->showMaximized();
    } else {
        w->showNormal();
        if (_saved_geom && _saved_geom->width() >= w->minimumWidth() && _saved_geom->height() >= w->minimumHeight())
            w->setGeometry(*_saved_geom);
    }
    w->raise();
    w->activateWindow();
}

void OrbMode::start_in_background() {
    _enter_orb_mode();
    if (!orb_) host_.widget()->show();
}

void OrbMode::change_event(QEvent* e) {
    if (e->type() != QEvent::WindowStateChange) return;
    QWidget* w = host_.widget();
    if (!w->isMinimized() || _orb_mode || !orb_) return;
    if (!zuvo::truthy(tuneset::get(QStringLiteral("orb_on_minimize"), true))) return;
    QTimer::singleShot(0, this, [this]() { _enter_orb_mode(); });
}

void OrbMode::_preview_orb(int ms) {
    if (!orb_ || _orb_mode) return;
    const int token = ++_preview_token;
    orb_->show_orb();
    host_.orb_shown_or_hidden();
    if (menu) menu->_sync_orb_menu();
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, token]() {
        if (orb_ && _preview_token == token && !_orb_mode) {
            orb_->hide_orb();
            host_.orb_shown_or_hidden();
        }
    });
}

void OrbMode::shutdown() {
    if (guardian_) guardian_->stop();
    if (orb_) orb_->hide_orb();
}

void OrbMode::_on_orb_action(const QString& key) {
    if (key == QLatin1String("open")) {
        _show_main();
    } else if (key == QLatin1String("settings")) {
        _show_main();
        host_.show_page(QStringLiteral("settings"));
    } else if (key == QLatin1String("mic")) {
        host_.on_mic_toggle();
    } else if (key == QLatin1String("guardian")) {
        if (guardian_control) guardian_control->_on_guardian_toggle(!(guardian_ && guardian_->is_running()));
    } else if (key == QLatin1String("screenshare")) {
        if (vision) vision->_on_screenshare();
    } else if (key == QLatin1String("camera")) {
        host_.on_camera();
    } else if (key == QLatin1String("quit")) {
        if (tray) tray->_quit_app();
    }
    QTimer::singleShot(timings_.orb_menu_sync_ms, Qt::PreciseTimer, this, [this]() {
        if (menu) menu->_sync_orb_menu();
    });
}

}  // namespace ovix
#include "moc_orb_mode.cpp"
