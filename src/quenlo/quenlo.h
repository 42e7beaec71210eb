#pragma once
// Quick features: short requests answered on the PC itself. One `Quick` object holds the route
// table, the store in ~/.vodo_zedi, the alarm thread, pomodoro timers and the stopwatch. The
// plugin, the `quenlo` program, the tests and the benchmark all use this one library.
#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "quenlo_api.h"
#include "zuvo/json.h"
#include "zuvo/nap.h"
#include "zuvo/store_lock.h"

namespace zuvo::platform {
class ProgramRunner;
}

namespace quenlo {

using zuvo::Json;
using Opt = std::optional<QString>;
// Named groups in pattern order, each with its text or nothing when it took no part.
using GroupDict = std::vector<std::pair<QString, Opt>>;

// What a handler receives: a route's match, or the one-value stand-in `_G` of an adaptor.
class Match {
public:
    virtual ~Match() = default;
    virtual Opt group(const QString& name) const = 0;
    virtual GroupDict groupdict() const = 0;
    // The trimmed utterance that was searched (empty for `_G`).
    virtual QString string() const = 0;
};

// The stand-in match an adaptor hands over: one named value, empty `string`.
class G : public Match {
public:
    G(QString name, Opt value) : d_{{std::move(name), std::move(value)}} {}
    Opt group(const QString& name) const override;
    GroupDict groupdict() const override { return d_; }
    QString string() const override { return QString(); }

private:
    GroupDict d_;
};

// A quick handler: its reply, or an empty (or null) text for no answer. It may throw.
using Handler = std::function<QString(const Match&)>;
using HandlerTable = std::map<QString, Handler>;

// Pattern pieces several routes share.
extern const QString NUM;
extern const QString FOLD;
extern const QString TIME;

struct Route {
    QString pattern;
    QString handler;  // a handler name (f_...) or an adaptor key of ADAPT
};
// The 41 routes in priority order.
const std::vector<Route>& ROUTES();

// An adaptor calls `handler` with a `_G` holding `value`, taken from the first of `from` that
// captured non-empty text.
struct Adaptor {
    QString handler;
    QString value;
    std::vector<QString> from;
};
const std::vector<std::pair<QString, Adaptor>>& ADAPT();

// The compiled table. Built once from ROUTES with the handlers given; never changed.
class Router {
public:
    struct Entry {
        QRegularExpression re;
        Handler fn;
        QString name;  // printed in the failure line; "<lambda>" for adaptors
        // Words one of which every match holds (folded to lower case); empty: always searched.
        QStringList needs;
    };
    // Throws std::logic_error for a handler or adaptor key that has no function. Without
    // `prefilter` every pattern is searched in full (the answers are the same, only slower).
    explicit Router(const HandlerTable& handlers, bool prefilter = true);
    const std::vector<Entry>& table() const { return table_; }
    int FEATURE_COUNT() const { return int(table_.size()); }
    // Trims, applies the 600-character limit and walks the table.
    Opt route(const QString& text) const;
    bool is_quick_command(const QString& text) const;
    // The routes whose pattern does not compile ("handler: why"); the patterns are compiled on
    // their first search, so a test asks this of the shipped table.
    QStringList bad_patterns() const;
    // Why `pattern` does not compile with the routes' flags; empty when it does.
    static QString pattern_error(const QString& pattern);

private:
    std::vector<Entry> table_;
    bool prefilter_;
};

// One partition as the disk facility lists it, and its usage.
struct Partition {
    QString device, mountpoint, fstype, opts;
};
struct Usage {
    quint64 total = 0, used = 0, free = 0;
    double percent = 0.0;
};
enum class Reach { Connected, NoAddress, Failed };

// The outside facilities the handlers bind when they run; tests replace them.
struct Facilities {
    std::function<void(const QUrl&)> open_url;                // default web-browser opener
    std::function<std::vector<Partition>()> partitions;       // physical devices only
    std::function<Usage(const QString& mountpoint)> usage;    // throws when unreadable
    std::function<Reach(const QString& host, int port, double timeout_s)> connect;
    zuvo::platform::ProgramRunner* runner = nullptr;          // default: program_runner()
    // true: Wi-Fi facts from `netsh wlan show interfaces`; false: from nmcli.
#ifdef Q_OS_WIN
    bool wifi_netsh = true;
#else
    bool wifi_netsh = false;
#endif
};

// Waits and limits, with their usual values.
struct Timing {
    double alarm_poll_s = 20;
    double pomodoro_s = 1500;
    double web_timeout_s = 6;
    double wifi_timeout_s = 6;
    double connect_timeout_s = 5;
    double size_walk_s = 12, big_walk_s = 12, dupes_walk_s = 10, recent_walk_s = 8;
};

struct Options {
    QString data_dir;  // empty: ".vodo_zedi" in the home folder
    Facilities facilities;
    Timing timing;
};

// A date that does not exist (31 April, 29 February in a common year).
class InvalidDate : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lazy walk of a folder tree: tool and hidden folders pruned, ends at the first folder
// boundary after `deadline` (wall-clock seconds).
class Walk {
public:
    Walk(const QString& root, double deadline, std::vector<QString> skip = default_skip());
    // The next file path; false when the walk is over.
    bool next(QString* path);
    static std::vector<QString> default_skip();

private:
    bool list_next_folder();
    std::vector<QString> pending_;  // folders still to visit, next one last
    std::vector<QString> files_;
    size_t file_pos_ = 0;
    double deadline_;
    std::vector<QString> skip_;
    bool done_ = false;
    bool listed_ = false;
};

// The currency codes the converter accepts, and coin words with their price-service ids.
const QSet<QString>& CUR();
const std::vector<std::pair<QString, QString>>& COINS();

// Shared functions that need no store.
double _num(const QString& s);             // throws std::invalid_argument
QString _fmt(double n);                    // throws std::overflow_error for inf/nan
QString _dur(double sec);
QString _today();
// Python int() of a digit text (any script's decimal digits); throws std::invalid_argument.
long long py_int(const QString& s);
// Path separator joins and the last component, as the platform's paths have them.
QString path_join(const QString& folder, const QString& name);
QString path_base(const QString& path);
// Whole number with "," between groups of three and exactly `decimals` decimals.
QString grouped(double value, int decimals);

class Quick {
public:
    // Creates the data folder; throws std::runtime_error when it cannot be made.
    explicit Quick(Options options = {});
    ~Quick();  // stops the alarm and timer threads and waits for them (shutdown ends their sleeps)
    Quick(const Quick&) = delete;
    Quick& operator=(const Quick&) = delete;

    // The reply of the first route that answers, or nothing. Never throws.
    Opt handle_quick(const QString& text, Notify notify = {});
    bool is_quick_command(const QString& text) const;
    void start_background(Notify notify = {});
    // Threads end at their next wake; the destructor waits for them.
    void shutdown();
    // Whether a pomodoro timer's thread is still asleep (the destructor would wait for it).
    bool timers_asleep() const;

    // Every handler by name (the route table binds them).
    const HandlerTable& handlers() const { return handlers_; }
    const Router& router() const { return *router_; }
    QString DATA_DIR() const { return data_dir_; }

    // Store.
    Json _load(const QString& name, const Json& def) const;
    // False (after its console line) when the document was not written.
    bool _save(const QString& name, const Json& data);
    std::optional<QString> _folder(const std::optional<QString>& name) const;

    void _push(const QString& msg);
    // One pass of the alarm thread.
    void alarm_pass();

    // Habits and events shared with the briefing.
    static int _streak(const std::vector<QString>& dates);
    struct Upcoming {
        long long days;
        QString name;
        QDate date;
    };
    std::vector<Upcoming> _events_sorted() const;

    zuvo::StoreMutex& lock() const { return lock_; }

private:
    void bind_handlers();
    Facilities& fac() { return options_.facilities; }
    zuvo::platform::ProgramRunner& runner();

    // Handlers by feature.
    QString f_alarm_add(const Match& m);
    QString f_alarm_list(const Match& m);
    QString f_alarm_clear(const Match& m);
    QString f_pomodoro(const Match& m);
    QString f_pomodoro_stop(const Match& m);
    QString f_stopwatch(const Match& m);
    QString f_expense_add(const Match& m);
    QString f_expense_total(const Match& m);
    QString f_expense_clear(const Match& m);
    QString f_water_add(const Match& m);
    QString f_water_status(const Match& m);
    QString f_habit_add(const Match& m);
    QString f_habit_done(const Match& m);
    QString f_habit_list(const Match& m);
    QString f_habit_remove(const Match& m);
    QString f_event_add(const Match& m);
    QString f_event_list(const Match& m);
    QString f_event_remove(const Match& m);
    QString f_journal_add(const Match& m);
    QString f_journal_list(const Match& m);
    QString f_briefing(const Match& m);
    QString f_bm_add(const Match& m);
    QString f_bm_list(const Match& m);
    QString f_bm_open(const Match& m);
    QString f_disk(const Match& m);
    QString f_uptime(const Match& m);
    QString f_wifi(const Match& m);
    QString f_ping(const Match& m);
    QString f_foldersize(const Match& m);
    QString f_bigfiles(const Match& m);
    QString f_dupes(const Match& m);
    QString f_recent(const Match& m);
    QString f_weather(const Match& m);
    QString f_currency(const Match& m);
    QString f_crypto(const Match& m);
    static QString f_text(const Match& m);
    static QString f_wordcount(const Match& m);
    static QString f_encode(const Match& m);
    static QString f_help(const Match& m);

    void alarm_loop();
    Notify notify() const;
    void set_notify(Notify n);

    struct Pom {
        enum State { Pending, Fired, Cancelled };
        std::atomic<int> state{Pending};
        std::atomic<bool> done{false};  // the thread has nothing left to do
        std::thread thread;
    };

    Options options_;
    QString data_dir_;
    // This process's threads in turn, and the store's lock file ("quick.lock" in the data
    // folder) for the user's other processes: held from a document's read to its write.
    mutable zuvo::StoreMutex lock_{[this] { return data_dir_ + QStringLiteral("/quick"); }};
    HandlerTable handlers_;
    std::unique_ptr<Router> router_;

    mutable std::mutex notify_mutex_;
    std::shared_ptr<const Notify> notify_;

    std::mutex bg_mutex_;
    bool bg_started_ = false;
    std::thread alarm_thread_;
    std::atomic<bool> stop_{false};
    zuvo::Nap nap_;  // the alarm and timer threads' sleeps, ended by shutdown()
    QString last_pass_errors_;
    // Alarms pushed in the current minute, so a failed save does not ring them again.
    QString rung_minute_;
    std::vector<QString> rung_;

    std::vector<std::shared_ptr<Pom>> poms_;
    struct Stopwatch {
        std::optional<double> t;
        std::vector<double> laps;
    } sw_;
};

}  // namespace quenlo
