#include "window/handoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <thread>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

#include "startup/modules.h"
#include "zuvo/error.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

namespace {

const QString kBuilderSuccess = QStringLiteral(
    "Website successfully banaya aur deploy kar diya! Live URL ready hai. QR code bhi show ho gaya screen pe. "
    "User ko warmly congratulate karo aur poocho koi aur kaam chahiye?");
const QString kBuilderFailure =
    QStringLiteral("Hexaloom mein thodi problem aayi. User ko batao kya hua aur kaise fix kare.");
const QString kQuickSpeak = QStringLiteral("Ye result user ko short mein bolkar suna do (kuch aur add mat karo): ");
const QString kStudioDone = QStringLiteral(
    "ZUVO Coder ne website successfully bana di (alag HTML/CSS/JS files, review aur fix ke saath). User ko warmly "
    "congratulate karo aur poocho aur kya badalna hai!");
// The studio finished, but some of its checks still fail after the last fix round.
const QString kStudioDoneWarnings = QStringLiteral(
    "ZUVO Coder ne website bana di, lekin review aur fix rounds ke baad bhi kuch checks fail ho rahe hain. User ko "
    "sach batao ki kya bacha hai aur poocho ki kya isse theek karwana hai. Bache hue checks:\n");

QString value_text(const Json& v) {
    if (v.is_string()) return zuvo::qs(v.get<std::string>());
    if (v.is_null()) return QStringLiteral("None");
    return zuvo::qs(v.dump());
}

bool present(const Json& m, const char* key) {
    if (!m.is_object() || !m.contains(key)) return false;
    const Json& v = m[key];
    return zuvo::truthy(v);
}

}  // namespace

// ---- EventPoster ----

EventPoster::EventPoster(QObject* target) : s_(std::make_shared<State>()) { s_->target = target; }

void EventPoster::post(QEvent* e) const {
    std::lock_guard<std::mutex> lock(s_->m);
    if (!s_->target) {
        delete e;
        return;
    }
    QCoreApplication::postEvent(s_->target, e);
}

void EventPoster::close() {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->target = nullptr;
}

bool EventPoster::open() const {
    std::lock_guard<std::mutex> lock(s_->m);
    return s_->target != nullptr;
}

void start_daemon(const QString& name, std::function<void()> fn) {
    const QByteArray os_name = name.toUtf8().left(15);  // the system's limit for thread names
    std::thread t([fn = std::move(fn), os_name, name]() {
#ifdef Q_OS_LINUX
        pthread_setname_np(pthread_self(), os_name.constData());
#endif
        try {
            fn();
        } catch (...) {
            zuvo::log_line(QStringLiteral("[ZUVO]"), name + QStringLiteral(" thread error: ") + zuvo::describe_exception(std::current_exception()));
        }
    });
    t.detach();
}

// ---- Handoff ----

Handoff::Handoff(WindowHost& host, Modules& mods, const PartTimings& timings, QObject* parent)
    : QObject(parent), host_(host), mods_(mods), timings_(timings), poster_(host.widget()) {
    studio_watch_ = new QTimer(this);
    studio_watch_->setInterval(timings_.studio_watch_ms);
    connect(studio_watch_, &QTimer::timeout, this, &Handoff::_watch_tick);
    if (StudioAccess* s = host_.studio()) {
        if (QObject* engine = s->engine()) {
            connect(engine, SIGNAL(sig_done(QString, QString)), this, SLOT(_on_studio_done(QString, QString)));
            connect(engine, SIGNAL(sig_error(QString)), this, SLOT(_on_studio_error(QString)));
        }
    }
}

Handoff::~Handoff() { poster_.close(); }

QString Handoff::_format_hexaloom_result(const Json& result) {
    const bool ok = result.is_object() && result.contains("success") && zuvo::truthy(result["success"]);
    const bool has_msg = result.is_object() && result.contains("message");
    if (!ok) return QStringLiteral("❌ ") + (has_msg ? value_text(result["message"]) : QStringLiteral("Hexaloom error"));
    QStringList lines;
    lines << QStringLiteral("✅ ") + (has_msg ? value_text(result["message"]) : QStringLiteral("Done!"));
    if (present(result, "live_url")) lines << QStringLiteral("🌐 Live: ") + value_text(result["live_url"]);
    if (present(result, "github_url")) lines << QStringLiteral("🐙 GitHub: ") + value_text(result["github_url"]);
    if (present(result, "preview_url")) lines << QStringLiteral("👁 Preview: ") + value_text(result["preview_url"]);
    return lines.join(QLatin1Char('\n'));
}

quenlo::Notify Handoff::quick_notifier() const {
    EventPoster poster = poster_;
    return [poster](const QString& text) { poster.post(new QuickEvent(text, true)); };
}

void Handoff::run_builder(const QString& command, const QString& thread_name) {
    sitehall::Sitehall* builder = mods_._hexaloom();
    EventPoster poster = poster_;
    start_daemon(thread_name, [builder, command, poster]() {
        Json result;
        try {
            // No dialog parent: the result dialog is shown on the GUI thread when the event arrives.
            result = builder->handle_command(command, nullptr);
        } catch (...) {
            // A builder that throws still ends the job: the busy displays are reset.
            const QString why = zuvo::cut_chars(zuvo::describe_exception(std::current_exception()), 200);
            zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("Hexaloom error: ") + why);
            result = Json{{"success", false}, {"message", zuvo::u8(why)}};
        }
        const bool ok = result.is_object() && result.contains("success") && zuvo::truthy(result["success"]);
        poster.post(new BuilderResultEvent(_format_hexaloom_result(result), ok, result));
    });
}

void Handoff::_on_user_msg_hexaloom(const QString& text) {
    if (!mods_.HAS_HEXALOOM() || !mods_._hexaloom()) return;
    if (mods_.HAS_ZUVO_CODER() && mods_._is_website_command(text)) return;
    if (_zuvo_coder_running) return;
    if (!mods_._hexaloom()->is_hexaloom_command(text)) return;
    host_.add_hexaloom_badge(QStringLiteral("Hexaloom command: ") + zuvo::cut_chars(text, 45) + QStringLiteral("..."));
    host_.set_status(QStringLiteral("hexaloom"), QStringLiteral("HEXALOOM ⬡"));
    host_.set_orb_state(QStringLiteral("hexaloom"));
    host_.update_hexaloom_status(true, QStringLiteral("Building..."));
    run_builder(text, QStringLiteral("Hexaloom-Build"));
}

void Handoff::_on_user_msg_quick(const QString& text) {
    if (!mods_.HAS_QUICK() || !mods_.quenlo() || text.isEmpty()) return;
    if (mods_._is_website_command(text)) return;
    quenlo::Module* quick = mods_.quenlo();
    quenlo::Notify post = quick_notifier();
    start_daemon(QStringLiteral("Quick-Feature"), [quick, text, post]() {
        std::optional<QString> reply;
        try {
            reply = quick->handle_quick(text, post);
        } catch (...) {
            zuvo::log_line(QStringLiteral("[QUICK]"), zuvo::describe_exception(std::current_exception()));
            return;
        }
        if (reply && !reply->isEmpty()) post(*reply);
    });
}

bool Handoff::custom_event(QEvent* e) {
    if (e->type() == HexaloomEvent::TYPE()) {
        auto* ev = static_cast<HexaloomEvent*>(e);
        host_.add_hexaloom_badge(ev->msg, ev->success);
        host_.set_orb_state(QStringLiteral("idle"));
        host_.set_status(QStringLiteral("standby"), QStringLiteral("STANDBY"));
        host_.update_hexaloom_status(false);
        if (host_.has_worker()) host_.send_text(ev->success ? kBuilderSuccess : kBuilderFailure);
        if (auto* be = dynamic_cast<BuilderResultEvent*>(ev)) {
            if (mods_._hexaloom()) {
                try {
                    mods_._hexaloom()->show_result_dialog(be->result, host_.widget());
                } catch (...) {
                    zuvo::log_line(QStringLiteral("[ZUVO]"),
                                   QStringLiteral("Hexaloom result dialog: ") + zuvo::describe_exception(std::current_exception()));
                }
            }
        }
        return true;
    }
    if (e->type() == QuickEvent::TYPE()) {
        auto* ev = static_cast<QuickEvent*>(e);
        host_.add_sys(ev->msg);
        if (ev->speak && host_.has_worker()) host_.send_text(kQuickSpeak + ev->msg);
        return true;
    }
    return false;
}

// ---- website requests and the code studio ----

void Handoff::_on_user_msg_website(const QString& text) { _trigger_zuvo_coder(text); }

void Handoff::_on_user_live_website(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    if (zuvo::strip(text).split(blanks, Qt::SkipEmptyParts).size() > 2) _trigger_zuvo_coder(text);
}

bool Handoff::_trigger_zuvo_coder(const QString& text, bool force) {
    if (!force && !mods_._is_website_command(text)) return false;
    StudioAccess* studio = host_.studio();
    if (!studio || studio->is_working()) return false;
    _zuvo_coder_running = true;
    host_.add_hexaloom_badge(QStringLiteral("⚡ ZUVO Coder: ") + zuvo::cut_chars(text, 50) + QStringLiteral("..."));
    host_.set_status(QStringLiteral("hexaloom"), QStringLiteral("ZUVO CODER ⬡"));
    host_.set_orb_state(QStringLiteral("hexaloom"));
    host_.update_hexaloom_status(true, QStringLiteral("Coding..."));
    host_.show_page(QStringLiteral("studio"));
    bool taken = false;
    try {
        taken = studio->start_build(text);
    } catch (...) {
        zuvo::log_line(QStringLiteral("[ZUVO]"), QStringLiteral("Studio start: ") + zuvo::describe_exception(std::current_exception()));
    }
    if (!taken) {
        // Refused: nothing runs, so nothing stays busy.
        _zuvo_coder_running = false;
        _reset_busy();
        return false;
    }
    idle_ticks_ = 0;
    studio_watch_->start();
    return true;
}

void Handoff::_reset_busy() {
    host_.set_orb_state(QStringLiteral("idle"));
    host_.set_status(QStringLiteral("standby"), QStringLiteral("STANDBY"));
    host_.update_hexaloom_status(false);
}

void Handoff::_on_studio_done(const QString& project_dir, const QString& summary) {
    (void)summary;
    const bool ours = _zuvo_coder_running;
    _zuvo_coder_running = false;
    studio_watch_->stop();
    _reset_busy();
    if (!ours) return;
    const QString name = QFileInfo(QDir::cleanPath(project_dir)).fileName();
    // Checks that still fail are never told as a plain success.
    StudioAccess* studio = host_.studio();
    QObject* engine = studio ? studio->engine() : nullptr;
    const QStringList left = engine ? engine->property("issues_left").toStringList() : QStringList();
    if (left.isEmpty()) {
        host_.add_hexaloom_badge(QStringLiteral("✅ Website ready: ") + name, true);
        if (host_.has_worker()) host_.send_text(kStudioDone);
    } else {
        host_.add_hexaloom_badge(QStringLiteral("⚠️ Website ready, par %1 check fail: ").arg(left.size()) + name,
                                 false);
        QStringList lines;
        for (const QString& issue : left) lines << QStringLiteral("- ") + zuvo::cut_chars(issue, 200);
        if (host_.has_worker()) host_.send_text(kStudioDoneWarnings + lines.join(QLatin1Char('\n')));
    }
    if (deploy_dir) deploy_dir(project_dir, name, true);
}

void Handoff::_on_studio_error(const QString& msg) {
    _zuvo_coder_running = false;
    studio_watch_->stop();
    _reset_busy();
    host_.add_error(QStringLiteral("ZUVO Coder Error: ") + zuvo::cut_chars(msg, 100));
}

void Handoff::_on_studio_stopped() {
    studio_watch_->stop();
    if (!_zuvo_coder_running) return;
    _zuvo_coder_running = false;
    _reset_busy();
}

void Handoff::_watch_tick() {
    if (!_zuvo_coder_running) {
        studio_watch_->stop();
        return;
    }
    StudioAccess* studio = host_.studio();
    // Two idle looks in a row, so that a report already on its way is not taken for a stop.
    if (!studio || !studio->is_working()) {
        if (++idle_ticks_ >= 2) _on_studio_stopped();
    } else {
        idle_ticks_ = 0;
    }
}

}  // namespace ovix
#include "moc_handoff.cpp"
