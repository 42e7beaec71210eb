// The real environment of hotkey mode: the face check, the main module's window, the bars, the
// session and Qt's boxes.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <cstdlib>

#include "gatrell/gatrell.h"
#include "live/gemini_worker.h"
#include "plainstart/controller.h"
#include "skelda/input_bar.h"
#include "startup/modules.h"
#include "trigmore/controller.h"
#include "trigmore/fallback_bar.h"
#include "trigmore/hotkey_engine.h"
#include "trigmore/ovix_window.h"
#include "vizmorn/gate.h"
#include "window/window.h"
#include "zuvo/log.h"

namespace trigmore {

namespace {

class Window : public MainWindow {
public:
    Window(ovix::OVIXWindow* w, std::unique_ptr<QObject> ctx) : w_(w), ctx_(std::move(ctx)) {}
    QWidget* widget() override { return win(); }
    bool mic_on() const override { return w_ && w_->mic_on(); }
    void set_mic_on(bool on) override { win()->_set_mic_on(on); }
    void worker_set_mic(bool on) override {
        ovix::GeminiWorker* w = win()->_worker();
        if (!w) throw std::runtime_error("the window has no live-session worker");
        w->set_mic(on);
    }
    void show_mic(bool on, const QString& hint) override {
        if (skelda::InputBar* input = win()->_input()) input->set_mic_on(on);
        w_->flash(hint);
    }
    void on_status(const QString& state, const QString& label) override { win()->_on_status(state, label); }
    void on_mic_clicked(std::function<void()> f) override {
        skelda::InputBar* input = win()->_input();
        if (!input) throw std::runtime_error("the window has no microphone control");
        // Connected after the window's own handler, so _mic_on is already set when `f` runs.
        QObject::connect(input, &skelda::InputBar::sig_mic, ctx_.get(), [f] { f(); });
    }

private:
    ovix::OVIXWindow* win() const {
        if (!w_) throw std::runtime_error("the main window is gone");
        return w_;
    }
    QPointer<ovix::OVIXWindow> w_;
    std::unique_ptr<QObject> ctx_;
};

class FallbackBar : public slimrail::MiniBar {
public:
    QObject* object() override { return &bar_; }
    QWidget* widget() override { return &bar_; }
    void sync_mic(bool on) override { bar_.sync_mic(on); }

private:
    trigmore::MiniBar bar_;
};

}  // namespace

std::function<void(ovix::GeminiWorker&)> hook_workers(WorkerHooks hooks, QObject* receiver) {
    QPointer<QObject> r(receiver);
    return [r, hooks](ovix::GeminiWorker& w) {
        if (!r) return;
        QObject::connect(&w, &ovix::GeminiWorker::sig_user_msg, r, [hooks](const QString& t) {
            if (hooks.user) hooks.user(t);
        }, Qt::QueuedConnection);
        QObject::connect(&w, &ovix::GeminiWorker::sig_ovix_msg, r, [hooks](const QString& t) {
            if (hooks.model) hooks.model(t);
        }, Qt::QueuedConnection);
    };
}

std::unique_ptr<MainWindow> wrap_window(ovix::OVIXWindow* w, std::unique_ptr<QObject> receiver) {
    return std::make_unique<Window>(w, std::move(receiver));
}

slimrail::Module* load_bar_module(const QString& dir) {
    QString error;
    slimrail::Module* m = ovix::load_plugin<slimrail::Module>(QStringLiteral("slimrail"), &error, dir);
    if (m) zuvo::log_line(QStringLiteral("[KESMAR]"), QStringLiteral("Enhanced MiniBar loaded ✓"));
    else
        zuvo::log_line(QStringLiteral("[KESMAR]"), QStringLiteral("minibar_KESMAR load failed: ") + zuvo::scrub_secrets(error) +
                                                        QStringLiteral(" — fallback MiniBar"));
    return m;
}

Env real_env(slimrail::Module* bars) {
    Env e;
    e.run_vizmorn = [] { return vizmorn::run_vizmorn(); };
    e.KESMARWindow = [](WorkerHooks hooks) -> std::unique_ptr<MainWindow> {
        // Loading the main module (its modules folder and live-session wiring) happens here,
        // after the face check.
        plainstart::Ovix ovix = plainstart::real_env(nullptr).bind_ovix();
        auto ctx = std::make_unique<QObject>();
        // Every worker the window starts is hooked, so the log follows device and key switches.
        auto prepare = hook_workers(std::move(hooks), ctx.get());
        auto each_worker = [prepare](QObject* o) {
            if (auto* w = qobject_cast<ovix::GeminiWorker*>(o)) prepare(*w);
        };
        QWidget* win = ovix.KESMARWindow(QString(), each_worker);
        auto* w = qobject_cast<ovix::OVIXWindow*>(win);
        if (!w) throw std::runtime_error("the main module gave no main window");
        return wrap_window(w, std::move(ctx));
    };
    e.MiniBar = [bars]() -> std::unique_ptr<slimrail::MiniBar> {
        if (bars) return bars->make_mini_bar();
        return std::make_unique<FallbackBar>();
    };
    e.save_message = [](const QString& role, const QString& text) { gatrell::Session::save_message(role, text); };
    e.force_foreground = [](quintptr hwnd) { force_foreground(hwnd); };
    e.critical = [](const QString& title, const QString& text) { QMessageBox::critical(nullptr, title, text); };
    e.exit_process = [](int status) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    };
    e.quit = [](int status) { QCoreApplication::exit(status); };
    return e;
}

}  // namespace trigmore
