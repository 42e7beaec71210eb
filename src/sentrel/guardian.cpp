#include "sentrel/guardian.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSemaphore>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "cv/cv_ops.h"
#include "oraclet/oraclet.h"
#include "tuneset/tuneset.h"
#include "zuvo/clock.h"
#include "zuvo/json.h"
#include "zuvo/log.h"
#include "zuvo/text.h"
#include "zuvo/window_system.h"

namespace sentrel {

const QString PROMPT = QStringLiteral(
    "Tum ZUVO ho — user ki screen dekhkar madad karne wali assistant. Screenshot dekho.\n"
    "Agar screen par koi CLEAR galti ya problem dikh rahi hai — jaise error/exception message, galat spelling wala "
    "command ya code (typo), failed build/test, 'not found'/'permission denied', phishing ya scam jaisa page, form "
    "mein galat/khaali zaroori field, risky ya shaky dialog (jaise anjaan file install) — to SIRF tab 1-2 chhote "
    "vakyon mein Hinglish mein batao: kya galat hai aur kaise theek karein. 'Sir,' se shuru karo.\n"
    "Agar sab theek hai, ya kuch clear nahi dikh raha, ya sirf normal kaam ho raha hai — sirf ek shabd likho: OK\n"
    "Kabhi andaza mat lagao, sirf wahi jo screen par saaf dikh raha ho. Password, OTP, card number ya private baat "
    "kabhi repeat mat karo. Jawab 40 shabdon se chhota rakho.");

const QRegularExpression& SENSITIVE_TITLE() {
    static const QRegularExpression re(
        QStringLiteral("(password|passcode|bitwarden|1password|keepass|lastpass|dashlane|\\botp\\b|verification code|"
                       "netbanking|net banking|bank|paypal|upi|credit card|debit card|wallet|incognito|inprivate|"
                       "private browsing)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Qt's screen grab is built in; a process without a screen fails each tick instead.
std::atomic<bool> HAS_MSS{true};

Timing& timing() {
    static Timing t;
    return t;
}

QString _foreground_title() {
    try {
        const std::optional<zuvo::platform::WindowInfo> front = zuvo::platform::window_system().active();
        return front ? zuvo::strip(front->title) : QString();
    } catch (...) {
        return QString();
    }
}

QString alert_key(const QString& text) {
    const QString lower = text.toLower();
    QString out;
    for (const QChar ch : lower) {
        const ushort u = ch.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ') out += ch;
        if (out.size() == 70) break;
    }
    return out;
}

double mean_difference(const Fingerprint& a, const Fingerprint& b) {
    if (a.size() != b.size() || a.empty()) return 255.0;
    long long sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return double(sum) / double(a.size());
}

namespace {

class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// OpenCV failed on a screenshot; the text is OpenCV's own.
class OpenCvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QImage grab_on_gui_thread() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QImage();
    const QRect g = screen->geometry();
    return screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
}

// The kind of a failure, as the console line names it.
QString kind_of(const std::exception_ptr& ep, QString* message) {
    try {
        std::rethrow_exception(ep);
    } catch (const oraclet::GeminiError& e) {
        *message = QString::fromUtf8(e.what());
        return QStringLiteral("GeminiError");
    } catch (const CaptureError& e) {
        *message = QString::fromUtf8(e.what());
        return QStringLiteral("CaptureError");
    } catch (const OpenCvError& e) {
        *message = QString::fromStdString(e.what());
        return QStringLiteral("OpenCVError");
    } catch (const std::exception& e) {
        *message = QString::fromUtf8(e.what());
        return QStringLiteral("Error");
    } catch (...) {
        *message = QStringLiteral("unknown failure");
        return QStringLiteral("Error");
    }
}

void name_this_thread() {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "sentrel");
#endif
}

}  // namespace

QImage grab_primary_screen() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) throw CaptureError("no screen to grab in this process");
    QImage image;
    if (QThread::currentThread() == app->thread()) {
        image = grab_on_gui_thread();
    } else {
        // Screens belong to the GUI thread; the wait is bounded so a busy or closing GUI
        // thread only fails this tick.
        struct Grab {
            QSemaphore ready;
            QImage image;
        };
        auto grab = std::make_shared<Grab>();
        QMetaObject::invokeMethod(
            app,
            [grab] {
                grab->image = grab_on_gui_thread();
                grab->ready.release();
            },
            Qt::QueuedConnection);
        if (!grab->ready.tryAcquire(1, timing().grab_timeout_ms)) throw CaptureError("the screen did not answer in time");
        image = grab->image;
    }
    if (image.isNull()) throw CaptureError("no primary screen");
    return image;
}

struct Guardian::State {
    BusyFn busy;
    ApiKeyFn key;
    Sources src;

    // Run flag, run token and the wake of the loop.
    mutable std::mutex run_mutex;
    std::condition_variable wake;
    bool run = false;
    std::uint64_t token = 0;

    // The object the signals go out on, while it exists.
    std::mutex emit_mutex;
    Guardian* self = nullptr;

    // Written by ticks; the lock only serves readers on other threads.
    mutable std::mutex data_mutex;
    std::optional<Fingerprint> prev_fp;
    double last_alert = 0.0;
    QStringList recent;
    std::atomic<int> checks{0};
    std::atomic<int> alerts{0};

    void emit_state(const QString& word) {
        std::lock_guard<std::mutex> lock(emit_mutex);
        if (self) emit self->sig_state(word);
    }
    void emit_alert(const QString& text) {
        std::lock_guard<std::mutex> lock(emit_mutex);
        if (self) emit self->sig_alert(text);
    }
    bool current(std::uint64_t t) const { return run && token == t; }

    static int interval() { return tuneset::clamp(tuneset::get(QStringLiteral("guardian_interval"), 45), 15, 300); }

    bool is_duplicate(const QString& text) const {
        const QString k = alert_key(text);
        QStringList keys;
        {
            std::lock_guard<std::mutex> lock(data_mutex);
            keys = recent;
        }
        // A key without a letter or digit (an alert in another script) is only ever equal to
        // another: inside a longer key it would match everything.
        auto has_word = [](const QString& key) { return !key.trimmed().isEmpty(); };
        for (const QString& old : keys) {
            if (old == k) return true;
            if (k.size() > 20 && has_word(old) && (old.contains(k.left(35)) || k.contains(old.left(35)))) return true;
        }
        return false;
    }

    std::pair<QByteArray, Fingerprint> grab_jpeg() {
        const QImage shot = src.grab ? src.grab() : grab_primary_screen();
        if (shot.isNull()) throw CaptureError("no primary screen");
        const QImage argb = shot.convertToFormat(QImage::Format_RGB32);
        cv_ops::Shot out;
        cv_ops::ops().shot(argb, MAX_W, &out);
        if (out.cv_failed) throw OpenCvError(out.cv_error);
        return {out.jpeg, std::move(out.fingerprint)};
    }

    std::optional<QString> analyze_jpeg(const QByteArray& jpeg) {
        zuvo::Json text_part = zuvo::Json::object();
        text_part["text"] = zuvo::u8(PROMPT);
        zuvo::Json inline_data = zuvo::Json::object();
        inline_data["mime_type"] = "image/jpeg";
        inline_data["data"] = jpeg.toBase64().toStdString();
        zuvo::Json image_part = zuvo::Json::object();
        image_part["inline_data"] = inline_data;
        zuvo::Json content = zuvo::Json::object();
        content["role"] = "user";
        content["parts"] = zuvo::Json::array({text_part, image_part});
        zuvo::Json config = zuvo::Json::object();
        config["temperature"] = 0.2;
        config["maxOutputTokens"] = 160;
        zuvo::Json body = zuvo::Json::object();
        body["contents"] = zuvo::Json::array({content});
        body["generationConfig"] = config;

        const QString api_key = key ? key() : QString();
        const auto answer = oraclet::generate(body, api_key, timing().model_timeout_s);
        const QString text = zuvo::strip(oraclet::text_of(answer.first));
        if (text.isEmpty() || text.toUpper().startsWith(QLatin1String("OK")) || zuvo::len_chars(text) < 8)
            return std::nullopt;
        return text;
    }

    void tick() {
        if (!HAS_MSS.load()) return;
        const QString title = src.title ? src.title() : _foreground_title();
        const bool paused = (busy && busy()) || SENSITIVE_TITLE().match(title).hasMatch() ||
                            title.startsWith(QLatin1String("ZUVO")) || zuvo::clock().wall() - last_alert_now() < 120.0;
        if (paused) {
            emit_state(QStringLiteral("paused"));
            return;
        }
        const auto [jpeg, fp] = grab_jpeg();
        if (jpeg.isEmpty()) return;
        {
            std::unique_lock<std::mutex> lock(data_mutex);
            if (prev_fp && mean_difference(fp, *prev_fp) < 2.0) {
                lock.unlock();
                emit_state(QStringLiteral("watching"));
                return;
            }
            prev_fp = fp;
        }
        emit_state(QStringLiteral("analyzing"));
        ++checks;
        const std::optional<QString> result = analyze_jpeg(jpeg);
        emit_state(QStringLiteral("watching"));
        if (!result || is_duplicate(*result)) return;
        {
            std::lock_guard<std::mutex> lock(data_mutex);
            recent.append(alert_key(*result));
            while (recent.size() > 8) recent.removeFirst();
            last_alert = zuvo::clock().wall();
        }
        ++alerts;
        emit_alert(*result);
    }

    double last_alert_now() const {
        std::lock_guard<std::mutex> lock(data_mutex);
        return last_alert;
    }

    void safe_tick() {
        try {
            tick();
        } catch (...) {
            QString message;
            const QString kind = kind_of(std::current_exception(), &message);
            zuvo::log_line(QStringLiteral("[Guardian]"), kind + QStringLiteral(": ") + message);
        }
    }

    // The loop of one run; it ends at the first wake after its run is over.
    static void loop(std::shared_ptr<State> s, std::uint64_t my_token) {
        name_this_thread();
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(s->run_mutex);
                if (!s->current(my_token)) return;
            }
            double seconds = 45;
            try {
                seconds = interval() * timing().wait_scale;
            } catch (...) {
                // the default wait of 45 seconds stands
            }
            {
                std::unique_lock<std::mutex> lock(s->run_mutex);
                s->wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !s->current(my_token); });
                if (!s->current(my_token)) return;
            }
            s->safe_tick();
        }
    }
};

Guardian::Guardian(BusyFn busy_fn, ApiKeyFn api_key_fn, Sources sources) : QObject(nullptr), s_(std::make_shared<State>()) {
    s_->busy = std::move(busy_fn);
    s_->key = std::move(api_key_fn);
    s_->src = std::move(sources);
    s_->self = this;
}

Guardian::~Guardian() {
    {
        std::lock_guard<std::mutex> lock(s_->emit_mutex);
        s_->self = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(s_->run_mutex);
        s_->run = false;
    }
    s_->wake.notify_all();
}

void Guardian::start() {
    std::uint64_t token = 0;
    {
        std::lock_guard<std::mutex> lock(s_->run_mutex);
        if (s_->run) return;
        s_->run = true;
        token = ++s_->token;
    }
    s_->wake.notify_all();  // an older run's loop ends now
    try {
        std::thread(&State::loop, s_, token).detach();
    } catch (...) {
        std::lock_guard<std::mutex> lock(s_->run_mutex);
        s_->run = false;
        zuvo::log_line(QStringLiteral("[Guardian]"), QStringLiteral("Error: could not start the watcher thread"));
        return;
    }
    s_->emit_state(QStringLiteral("watching"));
}

void Guardian::stop() {
    {
        std::lock_guard<std::mutex> lock(s_->run_mutex);
        s_->run = false;
    }
    s_->wake.notify_all();
    s_->emit_state(QStringLiteral("off"));
}

bool Guardian::is_running() const {
    std::lock_guard<std::mutex> lock(s_->run_mutex);
    return s_->run;
}

int Guardian::interval() const { return State::interval(); }
void Guardian::_tick() { s_->tick(); }
void Guardian::_safe_tick() { s_->safe_tick(); }
std::pair<QByteArray, Fingerprint> Guardian::_grab_jpeg() { return s_->grab_jpeg(); }
std::optional<QString> Guardian::analyze_jpeg(const QByteArray& jpeg) { return s_->analyze_jpeg(jpeg); }
bool Guardian::_is_duplicate(const QString& text) const { return s_->is_duplicate(text); }
int Guardian::checks() const { return s_->checks.load(); }
int Guardian::alerts() const { return s_->alerts.load(); }
double Guardian::_last_alert() const { return s_->last_alert_now(); }

QStringList Guardian::_recent() const {
    std::lock_guard<std::mutex> lock(s_->data_mutex);
    return s_->recent;
}

std::weak_ptr<void> Guardian::_loop_state() const { return std::static_pointer_cast<void>(s_); }

}  // namespace sentrel
#include "sentrel/moc_guardian.cpp"
