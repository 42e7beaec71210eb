#pragma once
// The screen guardian: looks at the primary screen at an interval, skips unchanged screens and
// private moments, and asks the model whether something on it needs the user's attention.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sentrel_api.h"

namespace sentrel {

// The instruction sent with every screenshot.
extern const QString PROMPT;
// Window titles during which the guardian never looks (case ignored; "otp" as a whole word).
const QRegularExpression& SENSITIVE_TITLE();
// False when no screen capture is possible in this process; every tick then returns at once.
extern std::atomic<bool> HAS_MSS;

// Title of the window in the foreground, trimmed; "" when there is none or it cannot be read.
QString _foreground_title();

// The normalised form of an alert used to spot repeats: lower case, only a-z, 0-9 and blanks,
// at most 70 characters.
QString alert_key(const QString& text);

// 64 x 36 grey values of a whole frame, row by row, as signed numbers.
using Fingerprint = std::vector<std::int16_t>;
double mean_difference(const Fingerprint& a, const Fingerprint& b);

// Where the guardian's facts come from; each defaults to the real source.
struct Sources {
    std::function<QString()> title;  // foreground window title
    std::function<QImage()> grab;    // the primary screen; a null image or a throw fails the tick
};

// The real screen grab: the primary screen, taken on the GUI thread (a bounded wait from others).
QImage grab_primary_screen();

struct Timing {
    double wait_scale = 1.0;     // multiplies every wait between ticks (tests shorten it)
    int grab_timeout_ms = 5000;  // how long a grab waits for the GUI thread
    double model_timeout_s = 30;
};
Timing& timing();

class Guardian : public QObject, public ScreenGuardian {
    Q_OBJECT
public:
    static constexpr int MAX_W = 1280;

    explicit Guardian(BusyFn busy_fn = {}, ApiKeyFn api_key_fn = {}, Sources sources = {});
    // Ends the loop at its next wake; never waits for it. Nothing is emitted afterwards.
    ~Guardian() override;

    QObject* object() override { return this; }
    void start() override;
    void stop() override;
    bool is_running() const override;

    // The check interval in whole seconds: "guardian_interval" (default 45) within 15..300.
    int interval() const;

    // One tick on the calling thread; what fails is thrown.
    void _tick();
    // One tick as the loop runs it: a failure becomes one "[Guardian] Kind: message" line.
    void _safe_tick();
    // JPEG of the (downscaled) primary screen and the full frame's fingerprint; the bytes are
    // empty when encoding failed.
    std::pair<QByteArray, Fingerprint> _grab_jpeg();
    // The model's alert for a screenshot, or nothing for an all-clear or a too short answer.
    std::optional<QString> analyze_jpeg(const QByteArray& jpeg);
    bool _is_duplicate(const QString& text) const;

    int checks() const;
    int alerts() const;
    double _last_alert() const;
    QStringList _recent() const;
    // Tests: expires once no loop thread holds the guardian's state any more.
    std::weak_ptr<void> _loop_state() const;

signals:
    void sig_alert(const QString& text);
    void sig_state(const QString& word);

private:
    struct State;
    std::shared_ptr<State> s_;
};

}  // namespace sentrel
