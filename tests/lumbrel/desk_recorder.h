#pragma once
// A recording stand-in for the system actions: every call is logged as "name(args)" and
// answered from a script. Installed for its lifetime; waits for pool jobs before leaving.
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>

#include "lumbrel/desk_actions.h"
#include "lumbrel/run_async.h"
#include "pellhand/pellhand.h"

namespace lumbrel_test {

using lumbrel::ActionResult;
using lumbrel::DirEntry;
using lumbrel::NamedPaths;

class DeskRecorder : public lumbrel::DeskActions {
public:
    DeskRecorder() { lumbrel::set_act(this); }
    ~DeskRecorder() override {
        pellhand::EXEC().waitForDone();
        lumbrel::FAST_EXEC().waitForDone();
        lumbrel::set_act(nullptr);
    }

    QStringList calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }
    // What the action `name` answers from now on (default: ok with "<name> ok").
    void answer(const QString& name, ActionResult res) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[name] = std::move(res);
    }
    // Makes the action `name` throw.
    void throws(const QString& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        throwing_.insert({name, true});
    }

    ActionResult set_volume(int v) override { return act(QStringLiteral("set_volume"), QString::number(v)); }
    ActionResult set_brightness(int v) override { return act(QStringLiteral("set_brightness"), QString::number(v)); }
    std::optional<int> get_volume() override { return read(QStringLiteral("get_volume"), volume); }
    std::optional<int> get_brightness() override { return read(QStringLiteral("get_brightness"), brightness); }
    bool is_muted() override { return read(QStringLiteral("is_muted"), muted); }
    ActionResult toggle_mute() override { return act(QStringLiteral("toggle_mute")); }
    ActionResult lock_pc() override { return act(QStringLiteral("lock_pc")); }
    ActionResult sleep_pc() override { return act(QStringLiteral("sleep_pc")); }
    ActionResult sign_out() override { return act(QStringLiteral("sign_out")); }
    ActionResult restart_pc() override { return act(QStringLiteral("restart_pc")); }
    ActionResult shutdown_pc() override { return act(QStringLiteral("shutdown_pc")); }
    ActionResult cancel_shutdown() override { return act(QStringLiteral("cancel_shutdown")); }
    ActionResult screenshot() override { return act(QStringLiteral("screenshot")); }
    std::vector<DirEntry> list_dir(const QString& folder) override {
        record(QStringLiteral("list_dir"), folder);
        std::function<std::vector<DirEntry>(const QString&)> fn;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fn = lister;
        }
        return fn ? fn(folder) : pellhand::list_dir(folder);
    }
    ActionResult media_key(const QString& k) override { return act(QStringLiteral("media_key"), k); }
    ActionResult open_app(const QString& k) override { return act(QStringLiteral("open_app"), k); }
    ActionResult open_path(const QString& p) override { return act(QStringLiteral("open_path"), p); }
    ActionResult reveal_in_explorer(const QString& p) override { return act(QStringLiteral("reveal_in_explorer"), p); }
    NamedPaths start_menu_apps() override { return read(QStringLiteral("start_menu_apps"), apps); }
    NamedPaths user_dirs() override { return read(QStringLiteral("user_dirs"), dirs); }
    QString SHOT_DIR() override { return read(QStringLiteral("SHOT_DIR"), shot_dir); }
    QString human_size(qint64 b) override { return QString::number(b) + QStringLiteral(" bytes"); }

    // Scripted answers of the readers; set them before the page asks.
    std::optional<int> volume = 40;
    std::optional<int> brightness = 60;
    bool muted = false;
    NamedPaths apps;
    NamedPaths dirs;
    QString shot_dir = QStringLiteral("/shots");
    std::function<std::vector<DirEntry>(const QString&)> lister;  // none: the real listing

private:
    void record(const QString& name, const QString& arg) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_ << (arg.isNull() ? name : name + QLatin1Char('(') + arg + QLatin1Char(')'));
    }
    template <typename T>
    T read(const QString& name, const T& value) {
        record(name, QString());
        std::lock_guard<std::mutex> lock(mutex_);
        if (throwing_.count(name)) throw std::runtime_error(name.toStdString() + " failed");
        return value;
    }
    ActionResult act(const QString& name, const QString& arg = QString()) {
        record(name, arg);
        std::lock_guard<std::mutex> lock(mutex_);
        if (throwing_.count(name)) throw std::runtime_error(name.toStdString() + " failed");
        auto it = results_.find(name);
        return it != results_.end() ? it->second : ActionResult{true, name + QStringLiteral(" ok")};
    }

    mutable std::mutex mutex_;
    QStringList calls_;
    std::map<QString, ActionResult> results_;
    std::map<QString, bool> throwing_;
};

}  // namespace lumbrel_test
