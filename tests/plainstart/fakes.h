#pragma once
#include <QWidget>
#include <functional>

#include "dawnsheet_api.h"
#include "plainstart/controller.h"
#include "wakerun_api.h"

namespace plainfake {

struct SplashLog {
    std::vector<int> progress;
    QStringList events;  // "show", "hide", "finish", and "p<N>" for the markers 70/80/94
};

class Splash : public dawnsheet::Dawnsheet {
public:
    explicit Splash(SplashLog* log) : log_(log) {}
    void show() override { log_->events << "show"; }
    void hide() override { log_->events << "hide"; }
    void set_progress(int pct) override {
        log_->progress.push_back(pct);
        if (pct >= 70) log_->events << QStringLiteral("p%1").arg(pct);
    }
    void finish(std::function<void()>) override { log_->events << "finish"; }

private:
    SplashLog* log_;
};

class Worker : public QObject {
    Q_OBJECT
signals:
    void sig_user_msg(const QString& t);
    void sig_ovix_msg(const QString& t);
};

class Window : public QWidget {
    Q_OBJECT
public:
    int shown_main = 0, background = 0, first_run = 0;
public slots:
    void _show_main() { ++shown_main; }
    void start_in_background() { ++background; }
    void first_run_setup() { ++first_run; }
};

class Guard : public QObject, public wakerun::SingleInstance {
    Q_OBJECT
public:
    explicit Guard(bool ok) : ok_(ok) {}
    QObject* object() override { return this; }
    bool acquire() override { return ok_; }
signals:
    void sig_show();

private:
    bool ok_;
};

class Autostart : public wakerun::Module {
public:
    bool flags = false, bg = false, acquire = true;
    int guards = 0;
    bool handle_cli_flags(std::optional<QStringList>) override { return flags; }
    std::unique_ptr<wakerun::SingleInstance> make_single_instance() override {
        ++guards;
        return std::make_unique<Guard>(acquire);
    }
    bool is_background_launch(std::optional<QStringList>) override { return bg; }
    bool is_enabled() override { return false; }
    bool enable(bool) override { return false; }
    bool disable() override { return false; }
};

class KeyDialog : public plainstart::KeyDialog {
public:
    KeyDialog(bool accept, QString key, std::function<void()> on_exec) : accept_(accept), key_(std::move(key)), on_exec_(std::move(on_exec)) {}
    bool exec_accepted() override {
        if (on_exec_) on_exec_();
        return accept_;
    }
    QString get_api_key() override { return key_; }

private:
    bool accept_;
    QString key_;
    std::function<void()> on_exec_;
};

}  // namespace plainfake
