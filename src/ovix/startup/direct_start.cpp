#include "startup/direct_start.h"

#include <QApplication>
#include <QMetaObject>
#include <QPalette>
#include <QPointer>
#include <QStyleFactory>
#include <QTimer>
#include <cstring>
#include <optional>

#include "audio/devices.h"
#include "skelda/theme.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "startup/start_trace.h"
#include "tuneset/tuneset.h"
#include "window/web_setup.h"
#include "window/window.h"
#include "zuvo/log.h"

namespace ovix {

namespace {

void say(const QString& text) { zuvo::log_line(QStringLiteral("[ZUVO]"), text); }

WindowFactory& factory_slot() {
    static WindowFactory f;
    return f;
}

DeviceLister& lister_slot() {
    static DeviceLister f;
    return f;
}

std::function<void()>& font_slot() {
    static std::function<void()> f;
    return f;
}

void call(QWidget* window, const char* slot) { QMetaObject::invokeMethod(window, slot, Qt::DirectConnection); }

}  // namespace

void set_window_factory(WindowFactory factory) { factory_slot() = std::move(factory); }

WindowFactory window_factory() {
    if (factory_slot()) return factory_slot();
    return [] { return static_cast<QWidget*>(new OVIXWindow()); };
}

void set_device_lister(DeviceLister lister) { lister_slot() = std::move(lister); }

void set_font_loader(std::function<void()> loader) { font_slot() = std::move(loader); }

Started start_application(QApplication& app, Modules& m, const WindowFactory& factory,
                          const StartTiming& timing) {
    Started s;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(QStringLiteral("#040810")));
    pal.setColor(QPalette::WindowText, QColor(QStringLiteral("#CCDDEEFF")));
    pal.setColor(QPalette::Base, QColor(QStringLiteral("#070E1C")));
    pal.setColor(QPalette::Text, QColor(QStringLiteral("#CCDDEEFF")));
    pal.setColor(QPalette::Button, QColor(QStringLiteral("#0A1428")));
    pal.setColor(QPalette::ButtonText, QColor(QStringLiteral("#CCDDEEFF")));
    pal.setColor(QPalette::Highlight, QColor(QStringLiteral("#1144AA")));
    pal.setColor(QPalette::HighlightedText, QColor(QStringLiteral("#FFFFFF")));
    QApplication::setPalette(pal);

    if (m.HAS_ORB) {
        if (m._autostart->handle_cli_flags()) {
            s.exit_code = 0;
            return s;
        }
        s.guard = m._autostart->make_single_instance();
        if (!s.guard->acquire()) {
            say(QStringLiteral("Pehle se chal rahi hai — us window ko kholne ko bola."));
            s.exit_code = 0;
            return s;
        }
    }
    const bool background = m.HAS_ORB && m._autostart->is_background_launch();

    if (!background && qEnvironmentVariableIsEmpty("ZUVO_NO_SPLASH") &&
        zuvo::truthy(tuneset::get(QStringLiteral("splash"), true))) {
        try {
            const StartStep step(QStringLiteral("splash"));
            {
                const StartStep fonts(QStringLiteral("fonts"));
                if (font_slot()) font_slot()();
                else skelda::load_fonts();
            }
            s.splash = m.load_dawnsheet()->make_splash();
            if (!s.splash) throw std::runtime_error("no splash window");
            s.splash->show();
            s.splash->set_progress(40);
            app.processEvents();
        } catch (const std::exception& e) {
            say(QStringLiteral("splash: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
        } catch (...) {
            say(QStringLiteral("splash: unknown error"));
        }
    }

    {
        const StartStep step(QStringLiteral("window"));
        s.window = factory();
    }
    if (s.guard && s.guard->object())
        QObject::connect(s.guard->object(), SIGNAL(sig_show()), s.window, SLOT(_show_main()));

    if (background) {
        call(s.window, "start_in_background");
        return s;
    }
    if (s.splash) {
        s.splash->set_progress(94);
        app.processEvents();
    }
    {
        const StartStep step(QStringLiteral("show"));
        s.window->show();
        if (s.splash) s.splash->finish();
    }
    QWidget* window = s.window;
    QTimer::singleShot(timing.first_run_setup_ms, Qt::PreciseTimer, window, [window] { call(window, "first_run_setup"); });
    return s;
}

int direct_start(int argc, char** argv) {
    // The device listing needs nothing of the load: it is looked for first.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--list-devices") == 0) {
            if (lister_slot()) lister_slot()();
            else list_audio_devices();
            return 0;
        }
    Modules& m = [] () -> Modules& {
        const StartStep step(QStringLiteral("load"));
        return mod();
    }();
    wire_live_session(m);
    prepare_web_views();
    std::optional<StartStep> app_step(std::in_place, QStringLiteral("application"));
    QApplication app(argc, argv);
    app_step.reset();
    // The real program paints its window before building what the home page does not show.
    OVIXWindow::set_finish_after_paint(true);
    Started s = start_application(app, m, window_factory());
    if (s.exit_code >= 0) return s.exit_code;
    QPointer<QWidget> window = s.window;
    const int rc = app.exec();
    delete window;
    return rc;
}

}  // namespace ovix

