#include "plainstart/controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QStyleFactory>
#include <QThread>
#include <atomic>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#endif

#include "startup/plain_sequence.h"
#include "text_forward.h"
#include "zuvo/log.h"

namespace plainstart {

namespace {

QString what(const std::exception& e) { return zuvo::scrub_secrets(QString::fromUtf8(e.what())); }

}  // namespace

void apply_entry_palette() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal;
    const std::pair<QPalette::ColorRole, QString> roles[] = {
        {QPalette::Window, BG},          {QPalette::WindowText, TEXT}, {QPalette::Base, BG2},
        {QPalette::AlternateBase, BG3},  {QPalette::Text, TEXT},       {QPalette::Button, BG3},
        {QPalette::ButtonText, TEXT},    {QPalette::Highlight, ACCENT},
        {QPalette::HighlightedText, QStringLiteral("#ffffff")},
    };
    for (const auto& [role, colour] : roles) pal.setColor(QPalette::All, role, QColor(colour));
    QApplication::setPalette(pal);
}

QString display_name(const std::map<QString, QString>& user) {
    auto get = [&](const char* k) {
        auto it = user.find(QLatin1String(k));
        return it == user.end() ? QString() : it->second;
    };
    QString name = get("displayName").trimmed();
    if (name.isEmpty()) name = get("email").section(QLatin1Char('@'), 0, 0).trimmed();
    if (!name.isEmpty()) {
        // First code point, which may be a surrogate pair.
        const int n = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
        name = name.left(n).toUpper() + name.mid(n);
    }
    return name;
}

KESMARAppNormal::KESMARAppNormal(QApplication& a, Env env) : app(a), env_(std::move(env)) {}

void KESMARAppNormal::start() {
    if (!qEnvironmentVariableIsSet("KESMAR_USER_UID")) qputenv("KESMAR_USER_UID", "default_user");
    _launch_KESMAR();
}

void KESMARAppNormal::_run_preload() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> body = env_.preload;
    // A daemon thread: it never holds the process.
    std::thread([done, body] {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "zuvo-preload");
#endif
        try {
            if (body) body();
        } catch (...) {
            // the wait below ends on `done` either way
        }
        done->store(true);
    }).detach();
    QElapsedTimer t0;
    t0.start();
    while (!done->load()) {
        app.processEvents();
        if (splash) splash->set_progress(int(std::min(5.0 + 12.0 * (t0.nsecsElapsed() / 1e9), 66.0)));
        QThread::msleep(10);
    }
    if (splash) splash->set_progress(70);
}

void KESMARAppNormal::_save_msg(const QString& role, const QString& text) {
    try {
        if (LogS) LogS->save_message(role, text);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[Firebase]"), what(e));
    }
}

void KESMARAppNormal::window_failed(const QString& error) {
    zuvo::log_line(QStringLiteral("[ERROR]"), QStringLiteral("Failed to create KESMAR window: ") + error);
    if (splash) splash->hide();
    if (env_.critical) env_.critical(QStringLiteral("Window Error"), QStringLiteral("Failed to create KESMAR window:\n") + error);
    failed_ = true;
}

void KESMARAppNormal::_launch_KESMAR() {
    app.setQuitOnLastWindowClosed(true);
    _run_preload();

    Ovix ovix;
    try {
        if (!env_.bind_ovix) throw std::runtime_error("ovix is not available");
        ovix = env_.bind_ovix();
    } catch (const std::exception& e) {
        const QString err = what(e);
        zuvo::log_line(QStringLiteral("[ERROR]"), QStringLiteral("Failed to import ovix: ") + err);
        if (env_.critical)
            env_.critical(QStringLiteral("Import Error"), QStringLiteral("Failed to load KESMAR window:\n") + err +
                                                              QStringLiteral("\n\nPlease check if all files are included in the EXE."));
        failed_ = true;
        return;
    }

    QString key = ovix._load_api_key();
    if (key.isEmpty()) {
        zuvo::log_line(QStringLiteral("[KESMAR]"), QStringLiteral("No API key found - showing setup dialog"));
        if (splash) splash->hide();
        auto dialog = ovix.ApiKeySetupDialog();
        const bool accepted = dialog->exec_accepted();
        if (splash) splash->show();
        if (!accepted) {
            failed_ = true;
            return;
        }
        key = dialog->get_api_key();
        if (key.isEmpty()) {
            if (env_.critical) env_.critical(QStringLiteral("API Key Error"), QStringLiteral("API key is required to use KESMAR."));
            failed_ = true;
            return;
        }
        ovix._save_config(key);
        zuvo::log_line(QStringLiteral("[KESMAR]"), QStringLiteral("API key saved"));
    }

    const QString name = display_name(_user);
    if (splash) {
        splash->set_progress(80);
        app.processEvents();
    }

    QWidget* win = nullptr;
    try {
        // Every worker the window starts is hooked, so the log follows device and key switches.
        auto each_worker = [this](QObject* worker) {
            try {
                if (!worker) return;
                auto* f = new TextForward();
                f->to_user = [this](const QString& t) { _save_msg(QStringLiteral("user"), t); };
                f->to_model = [this](const QString& t) { _save_msg(QStringLiteral("model"), t); };
                // Queued: the forwarder lives with the worker, the hook runs on the GUI thread.
                if (f->thread() != app.thread()) f->moveToThread(app.thread());
                QObject::connect(worker, &QObject::destroyed, f, &QObject::deleteLater);
                QObject::connect(worker, SIGNAL(sig_user_msg(QString)), f, SLOT(user(QString)), Qt::QueuedConnection);
                QObject::connect(worker, SIGNAL(sig_ovix_msg(QString)), f, SLOT(model(QString)), Qt::QueuedConnection);
            } catch (...) {
                // this worker's lines stay out of the chat log; the window still comes up
            }
        };
        win = ovix.KESMARWindow(key, each_worker);
        if (!win) throw std::runtime_error("no main window");
        KESMAR_win = win;
        if (splash) {
            splash->set_progress(94);
            app.processEvents();
        }
        win->setWindowTitle(name.isEmpty() ? QStringLiteral("ZUVO DIMOX v8.0") : QStringLiteral("ZUVO DIMOX v8.0 — ") + name);
        ovix::PlainShow show;
        show.raise = true;
        show.native_front = env_.native_front;
        show.first_run_setup_ms = env_.first_run_setup_ms;
        const bool background = env_.autostart && env_.autostart->is_background_launch();
        if (!ovix::present_window(win, _single.get(), background, show)) {
            zuvo::log_line(QStringLiteral("[KESMAR]"), QStringLiteral("Background mode (orb) | User: ") + name);
            return;
        }
        zuvo::log_line(QStringLiteral("[KESMAR]"), QStringLiteral("Window launched | User: ") + name);
        if (splash) {
            splash->finish();
            _splash_keep = std::move(splash);
        }
    } catch (const std::exception& e) {
        window_failed(what(e));
    } catch (...) {
        window_failed(QStringLiteral("unknown error"));
    }
}

}  // namespace plainstart
