#include "startup/direct_start.h"

#include <QApplication>
#if defined(__linux__)
#include <QDBusConnection>
#include <fontconfig/fontconfig.h>
#endif
#include <QPalette>
#include <QPointer>
#include <QStyleFactory>
#include <cstring>
#include <malloc.h>
#include <optional>

#include "audio/devices.h"
#include "skelda/home_hero.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "startup/live_wiring.h"
#include "startup/modules.h"
#include "startup/plain_sequence.h"
#include "startup/start_trace.h"
#include "window/web_setup.h"
#include "window/window.h"
#include "zuvo/later_answer.h"

namespace ovix {

namespace {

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

    PlainEntry entry;
    if (m.HAS_ORB()) entry.autostart = m._autostart();
    entry.second_start_text = QStringLiteral("Pehle se chal rahi hai — us window ko kholne ko bola.");
    entry.make_splash = [&m] {
        {
            const StartStep fonts(QStringLiteral("fonts"));
            if (font_slot()) font_slot()();
            else skelda::load_fonts();
        }
        return m.load_dawnsheet()->make_splash();
    };
    entry.splash_progress = 40;
    entry.keep_failed_splash = true;
    Entered e = enter_plain(app, entry);
    // The window's pictures are read on threads of their own while the window is built, once the
    // splash is on screen: its making and first paint share the machine with nothing else. The
    // avatar only when the hero's first paint draws it: a kept backdrop needs it after that paint.
    if (e.exit_code < 0 && e.splash) {
        skelda::read_picture_ahead(skelda::logo_file());
        if (!skelda::HeroPanel::backdrop_kept()) skelda::read_picture_ahead(skelda::girl_file());
        skelda::read_shadows_ahead();
    }
    s.exit_code = e.exit_code;
    s.guard = std::move(e.guard);
    s.splash = std::move(e.splash);
    if (s.exit_code >= 0) return s;

    {
        const StartStep step(QStringLiteral("window"));
        s.window = factory();
    }
    if (s.splash && !e.background) {
        s.splash->set_progress(94);
        app.processEvents();
    }
    PlainShow show;
    show.first_run_setup_ms = timing.first_run_setup_ms;
    const StartStep step(QStringLiteral("show"));
    // Once the splash has closed, what it and the start made and dropped goes back to the system.
    if (present_window(s.window, s.guard.get(), e.background, show) && s.splash) s.splash->finish([] { malloc_trim(0); });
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
    // Few malloc arenas: the program's many mostly idle threads would each keep one with its
    // own free pages.
    mallopt(M_ARENA_MAX, 2);
    // Large blocks (pictures) come from the system and go back to it when freed, instead of
    // leaving holes in the heap that its top can no longer be trimmed past.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#if defined(__linux__)
    // Qt's font database starts by reading the system's font configuration (its files and
    // caches: several ms), which nothing of the load needs: it is read meanwhile on a thread, and
    // the start waits for it before anything uses a font.
    static zuvo::LaterAnswer font_config;
    font_config.start([] { FcInit(); });
#endif
    Modules& m = [] () -> Modules& {
        const StartStep step(QStringLiteral("load"));
        return mod();
    }();
    wire_live_session(m);
    prepare_web_views();
    std::optional<StartStep> app_step(std::in_place, QStringLiteral("application"));
    QApplication app(argc, argv);
    app_step.reset();
#if defined(__linux__)
    // The accessibility bridge connects to the session bus when the first window shows, and
    // that window waits for the connection: it is made meanwhile on a thread, done before the
    // application object goes.
    zuvo::LaterAnswer bus;
    bus.start([] { QDBusConnection::sessionBus(); });
    struct AwaitBus {
        zuvo::LaterAnswer& bus;
        ~AwaitBus() { bus.wait(); }
    } await_bus{bus};
#endif
    // The real program paints its window before building what the home page does not show.
    OVIXWindow::set_finish_after_paint(true);
#if defined(__linux__)
    font_config.wait();
#endif
    Started s = start_application(app, m, window_factory());
    if (s.exit_code >= 0) return s.exit_code;
    QPointer<QWidget> window = s.window;
    const int rc = app.exec();
    delete window;
    return rc;
}

}  // namespace ovix

