// The Quick object: data folder, handler table, route table and the notification slot.
#include <QDir>
#include <QFileInfo>

#include "internal.h"
#include "zuvo/log.h"
#include "zuvo/program_runner.h"
#include "zuvo/user_data.h"

namespace quenlo {

Quick::Quick(Options options) : options_(std::move(options)) {
    data_dir_ = options_.data_dir.isEmpty() ? QDir::homePath() + QStringLiteral("/.vodo_zedi") : options_.data_dir;
    // The user's notes, reminders and lists: owner-only.
    if (!zuvo::make_private_folder(data_dir_, QStringLiteral("[QUICK]")))
        throw std::runtime_error("cannot create the data folder " + zuvo::u8(QDir::toNativeSeparators(data_dir_)));
    Facilities& f = options_.facilities;
    if (!f.open_url) f.open_url = default_open_url;
    if (!f.partitions) f.partitions = default_partitions;
    if (!f.usage) f.usage = default_usage;
    if (!f.connect) f.connect = default_connect;
    bind_handlers();
    router_ = std::make_unique<Router>(handlers_);
}

Quick::~Quick() {
    shutdown();
    if (alarm_thread_.joinable()) alarm_thread_.join();
    std::vector<std::shared_ptr<Pom>> poms;
    {
        std::lock_guard<zuvo::StoreMutex> hold(lock_);
        poms = poms_;
    }
    for (auto& p : poms)
        if (p->thread.joinable()) p->thread.join();
}

void Quick::shutdown() {
    stop_ = true;
    {
        std::lock_guard<zuvo::StoreMutex> hold(lock_);
        for (auto& p : poms_) {
            int pending = Pom::Pending;
            p->state.compare_exchange_strong(pending, Pom::Cancelled);
        }
    }
    nap_.wake();  // sleeping threads end now, not at the end of their wait
}

zuvo::platform::ProgramRunner& Quick::runner() {
    return options_.facilities.runner ? *options_.facilities.runner : zuvo::platform::program_runner();
}

void Quick::bind_handlers() {
    auto bind = [this](const char* name, QString (Quick::*fn)(const Match&)) {
        handlers_[QLatin1String(name)] = [this, fn](const Match& m) { return (this->*fn)(m); };
    };
    bind("f_alarm_add", &Quick::f_alarm_add);
    bind("f_alarm_list", &Quick::f_alarm_list);
    bind("f_alarm_clear", &Quick::f_alarm_clear);
    bind("f_pomodoro", &Quick::f_pomodoro);
    bind("f_pomodoro_stop", &Quick::f_pomodoro_stop);
    bind("f_stopwatch", &Quick::f_stopwatch);
    bind("f_expense_add", &Quick::f_expense_add);
    bind("f_expense_total", &Quick::f_expense_total);
    bind("f_expense_clear", &Quick::f_expense_clear);
    bind("f_water_add", &Quick::f_water_add);
    bind("f_water_status", &Quick::f_water_status);
    bind("f_habit_add", &Quick::f_habit_add);
    bind("f_habit_done", &Quick::f_habit_done);
    bind("f_habit_list", &Quick::f_habit_list);
    bind("f_habit_remove", &Quick::f_habit_remove);
    bind("f_event_add", &Quick::f_event_add);
    bind("f_event_list", &Quick::f_event_list);
    bind("f_event_remove", &Quick::f_event_remove);
    bind("f_journal_add", &Quick::f_journal_add);
    bind("f_journal_list", &Quick::f_journal_list);
    bind("f_briefing", &Quick::f_briefing);
    bind("f_bm_add", &Quick::f_bm_add);
    bind("f_bm_list", &Quick::f_bm_list);
    bind("f_bm_open", &Quick::f_bm_open);
    bind("f_disk", &Quick::f_disk);
    bind("f_uptime", &Quick::f_uptime);
    bind("f_wifi", &Quick::f_wifi);
    bind("f_ping", &Quick::f_ping);
    bind("f_foldersize", &Quick::f_foldersize);
    bind("f_bigfiles", &Quick::f_bigfiles);
    bind("f_dupes", &Quick::f_dupes);
    bind("f_recent", &Quick::f_recent);
    bind("f_weather", &Quick::f_weather);
    bind("f_currency", &Quick::f_currency);
    bind("f_crypto", &Quick::f_crypto);
    handlers_[QStringLiteral("f_text")] = &Quick::f_text;
    handlers_[QStringLiteral("f_wordcount")] = &Quick::f_wordcount;
    handlers_[QStringLiteral("f_encode")] = &Quick::f_encode;
    handlers_[QStringLiteral("f_help")] = &Quick::f_help;
}

Opt Quick::handle_quick(const QString& text, Notify notify) {
    if (notify) set_notify(std::move(notify));
    try {
        return router_->route(text);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[QUICK]"), QStringLiteral("error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        zuvo::log_line(QStringLiteral("[QUICK]"), QStringLiteral("error: unknown error"));
    }
    return std::nullopt;
}

bool Quick::is_quick_command(const QString& text) const { return router_->is_quick_command(text); }

Notify Quick::notify() const {
    std::lock_guard<std::mutex> hold(notify_mutex_);
    return notify_ ? *notify_ : Notify();
}

void Quick::set_notify(Notify n) {
    auto next = std::make_shared<const Notify>(std::move(n));
    std::lock_guard<std::mutex> hold(notify_mutex_);
    notify_ = std::move(next);
}

void Quick::_push(const QString& msg) {
    zuvo::log_line(QStringLiteral("[QUICK]"), msg);
    const Notify n = notify();
    if (!n) return;
    try {
        n(msg);
    } catch (const std::exception& e) {
        zuvo::log_line(QStringLiteral("[QUICK]"), QStringLiteral("notify: ") + zuvo::scrub_secrets(QString::fromUtf8(e.what())));
    } catch (...) {
        zuvo::log_line(QStringLiteral("[QUICK]"), QStringLiteral("notify: unknown error"));
    }
}

}  // namespace quenlo
