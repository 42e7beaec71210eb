#include "sitehook/sitehook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPluginLoader>
#include <QPointer>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "fennick/chat_widget.h"
#include "live/gemini_worker.h"
#include "skelda/header_bar.h"
#include "skelda/home_hero.h"
#include "startup/modules.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace sitehook {
namespace {

const QString kTag = QStringLiteral("[Hexaloom]");

struct PatchState {
    std::shared_ptr<sitehall::Sitehall> hx;
    QEvent::Type type = QEvent::None;
};

QString text_of(const zuvo::Json& m, const char* key, const QString& absent) {
    if (!m.is_object() || !m.contains(key)) return absent;
    const zuvo::Json& v = m[key];
    return v.is_string() ? zuvo::qs(v.get<std::string>()) : zuvo::qs(v.dump());
}

// The background job of one recognised command; touches no widget and no window field.
void run_job(QPointer<ovix::OVIXWindow> win, std::shared_ptr<PatchState> st, QString text) {
    try {
        const zuvo::Json result = st->hx->handle_command(text, win.data());
        const bool success = result.is_object() && result.contains("success") && zuvo::truthy(result["success"]);
        QString say, line;
        if (success) {
            say = QStringLiteral("Website banaya aur deploy kiya! Live URL: ") +
                  text_of(result, "live_url", QStringLiteral("deploy ho rahi hai")) +
                  QStringLiteral(". QR code bhi show ho gaya. User ko congratulate karo!");
            line = QStringLiteral("✅ Deployed!\nLive: ") + text_of(result, "live_url", QStringLiteral("—")) +
                   QStringLiteral("\nGitHub: ") + text_of(result, "github_url", QStringLiteral("—"));
        } else {
            const QString message = text_of(result, "message", QString());
            say = QStringLiteral("Hexaloom error: ") + zuvo::cut_chars(message, 80) + QStringLiteral(". Help karo.");
            line = QStringLiteral("❌ ") + message;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // Both hand-overs queue on the GUI thread in this order: the model hears first.
        QMetaObject::invokeMethod(app, [win, say]() {
            if (win) win->send_text(say);
        }, Qt::QueuedConnection);
        const QEvent::Type type = st->type;
        QMetaObject::invokeMethod(app, [win, line, success, type]() {
            if (win) QCoreApplication::postEvent(win.data(), new HXEvent(type, line, success));
        }, Qt::QueuedConnection);
    } catch (const std::exception& e) {
        zuvo::log_line(kTag, QStringLiteral("job failed: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    } catch (...) {
        zuvo::log_line(kTag, QStringLiteral("job failed"));
    }
}

// One final user message of the window's worker, on the GUI thread.
void _intercept(ovix::OVIXWindow& win, const std::shared_ptr<PatchState>& st, const QString& text) {
    if (!st->hx->is_hexaloom_command(text)) return;
    win._chat()->add_sys(QStringLiteral("🌐 Hexaloom: ") + zuvo::cut_chars(text, 50) + QStringLiteral("..."));
    win._topbar()->set_status(QStringLiteral("thinking"), QStringLiteral("HEXALOOM ⚙"));
    win._orb()->set_state(QStringLiteral("thinking"));
    std::thread(run_job, QPointer<ovix::OVIXWindow>(&win), st, text).detach();
}

}  // namespace

sitehall::Module* load_component(QString* error) {
    const QString path = QDir(ovix::default_modules_dir()).filePath(QStringLiteral("sitehall"));
    auto* loader = new QPluginLoader(path);  // kept loaded for the rest of the run
    QObject* root = loader->instance();
    auto* api = root ? qobject_cast<sitehall::Module*>(root) : nullptr;
    if (!api) {
        if (error) *error = root ? QStringLiteral("sitehall does not offer ") + QStringLiteral(SITEHALL_MODULE_IID)
                                 : loader->errorString();
        delete loader;
        return nullptr;
    }
    return api;
}

ovix::OVIXWindow::ClassHooks& apply_hexaloom_patch_to_window(ovix::OVIXWindow::ClassHooks& window_class,
                                                              const ComponentLoader& load) {
    QString error;
    sitehall::Module* component = nullptr;
    try {
        component = load ? load(&error) : nullptr;
        if (!component && error.isEmpty()) error = QStringLiteral("no website-builder component");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!component) {
        zuvo::log_line(kTag, QStringLiteral("Not available: ") + zuvo::scrub_secrets(error));
        return window_class;
    }
    auto st = std::make_shared<PatchState>();
    st->hx = std::shared_ptr<sitehall::Sitehall>(component->make_sitehall());
    if (!st->hx) throw std::runtime_error("no website-builder manager");
    st->type = QEvent::Type(QEvent::registerEventType());

    auto previous_start = window_class.after_start_worker;
    auto previous_event = window_class.custom_event;
    window_class.after_start_worker = [previous_start, st](ovix::OVIXWindow& win) {
        if (previous_start) previous_start(win);
        ovix::GeminiWorker* worker = win._worker();
        if (!worker) return;
        // Made after the window's own connections, so its receivers see each message first.
        QPointer<ovix::OVIXWindow> self(&win);
        QObject::connect(worker, &ovix::GeminiWorker::sig_user_msg, &win, [self, st](const QString& text) {
            if (self) _intercept(*self, st, text);
        });
    };
    window_class.custom_event = [previous_event, st](ovix::OVIXWindow& win, QEvent* event) {
        if (event->type() == st->type) {
            if (auto* hx = dynamic_cast<HXEvent*>(event)) {
                win._chat()->add_sys(hx->msg);
                win._topbar()->set_status(QStringLiteral("standby"), QStringLiteral("STANDBY"));
                win._orb()->set_state(QStringLiteral("idle"));
                return true;
            }
        }
        return previous_event ? previous_event(win, event) : false;
    };
    zuvo::log_line(kTag, QStringLiteral("✅ Patch applied to OVIXWindow"));
    return window_class;
}

const char* const STEP_1_IMPORT = R"(// ---- Hexaloom AI Website Builder (src/ovix/startup/modules.cpp) ----
if (auto* api = open<sitehall::Module>("sitehall", &err, &failed_start)) {
    _hexaloom = api->make_sitehall();
    HAS_HEXALOOM = true;
    say("Hexaloom AI Website Builder loaded ✅");
} else {
    HAS_HEXALOOM = false;
    _hexaloom.reset();
    say("Hexaloom not available: " + err);
    say("Fix: sudo apt-get install qtbase5-dev libcpp-httplib-dev libssl-dev libqrencode-dev && ./dev build");
})";

const char* const STEP_2_WORKER = R"(// In OVIXWindow::_start_worker(), after the worker is made:
// intercept the final text messages for the website builder
connect(w, &GeminiWorker::sig_user_msg, this, &OVIXWindow::_on_user_msg_hexaloom);)";

const char* const STEP_3_METHOD = R"(void OVIXWindow::_on_user_msg_hexaloom(const QString& text) {
    if (!m_.HAS_HEXALOOM || !m_._hexaloom || !m_._hexaloom->is_hexaloom_command(text)) return;
    _chat->add_sys("🌐 Hexaloom detected: " + zuvo::cut_chars(text, 60) + "...");
    _topbar->set_status("thinking", "HEXALOOM ⚙");
    _orb->set_state("thinking");
    QPointer<OVIXWindow> self(this);
    sitehall::Sitehall* hx = m_._hexaloom.get();
    std::thread([self, hx, text] {
        const Json r = hx->handle_command(text, self.data());
        QString msg, say;
        if (r.value("success", false)) {
            const QString live = qs(r.value("live_url", "")), gh = qs(r.value("github_url", "")),
                          pv = qs(r.value("preview_url", ""));
            msg = "✅ Website ready!\nLive: " + (live.isEmpty() ? "—" : live) + "\nGitHub: " +
                  (gh.isEmpty() ? "—" : gh) + "\nPreview: " + (pv.isEmpty() ? "—" : pv);
            say = "Website ready hai! Live URL: " + (live.isEmpty() ? "abhi deploy ho rahi hai" : live) +
                  ". QR code bhi dikha diya. User ko batao!";
        } else {
            msg = "❌ Hexaloom error: " + qs(r.value("message", ""));
            say = "Hexaloom error: " + zuvo::cut_chars(qs(r.value("message", "")), 100) +
                  ". User ko batao aur solution suggest karo.";
        }
        QMetaObject::invokeMethod(qApp, [self, say] { if (self) self->send_text(say); });
        QCoreApplication::postEvent(self, new _HexaloomEvent(msg));
    }).detach();
})";

const char* const STEP_4_EVENT = R"(class _HexaloomEvent : public QEvent {
public:
    static QEvent::Type TYPE() { static const auto t = QEvent::Type(QEvent::registerEventType()); return t; }
    explicit _HexaloomEvent(QString msg) : QEvent(TYPE()), msg(std::move(msg)) {}
    const QString msg;
};)";

const char* const STEP_5_EVENT_HANDLER = R"(void OVIXWindow::customEvent(QEvent* event) {
    if (event->type() == _HexaloomEvent::TYPE()) {
        _chat->add_sys(static_cast<_HexaloomEvent*>(event)->msg);
        _topbar->set_status("standby", "STANDBY");
        _orb->set_state("idle");
        return;
    }
    QMainWindow::customEvent(event);
})";

QString printout() {
    const QString rule = QString(60, QLatin1Char('='));
    QStringList lines;
    lines << QStringLiteral("Hexaloom Integration Patch — Documentation:") << QString::fromUtf8(STEP_1_IMPORT)
          << QString() << rule << QStringLiteral("STEP 2 — In _start_worker():") << QString::fromUtf8(STEP_2_WORKER)
          << QString() << rule << QStringLiteral("STEP 3 — New method:") << QString::fromUtf8(STEP_3_METHOD);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void print_instructions() {
    const QByteArray out = printout().toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

}  // namespace sitehook
