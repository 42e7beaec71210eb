#pragma once
// Recording fakes for the window's hand-off, vision, orb and set-up parts: a window host and one
// fake per optional deliverable.
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "lumbrel/bus.h"
#include "startup/modules.h"
#include "window/window_host.h"
#include "zuvo/json.h"
#include "zuvo/text.h"

namespace w13 {

using zuvo::Json;

// Name of the calling thread.
QString thread_name();

// Every signal the fakes' managers carry.
class Signals : public QObject {
    Q_OBJECT
signals:
    void sig_started();
    void sig_stopped();
    void sig_error(const QString& e);
    void sig_status(const QString& s);
    void sig_vision_frame(const QString& f);
    void sig_ui_frame(const QImage& img);
    void sig_frame_ready(const QString& f);
    void action(const QString& key);
    void sig_alert(const QString& text);
    void sig_done(const QString& dir, const QString& summary);
};

class Panel : public QWidget {
    Q_OBJECT
signals:
    void sig_describe_now();
};

// A thread-safe list of recorded calls.
class Record {
public:
    void add(const QString& s) {
        QMutexLocker l(&m_);
        calls_ << s;
    }
    QStringList all() const {
        QMutexLocker l(&m_);
        return calls_;
    }
    QStringList with(const QString& prefix) const {
        QStringList out;
        for (const QString& c : all())
            if (c.startsWith(prefix)) out << c.mid(prefix.size());
        return out;
    }
    void clear() {
        QMutexLocker l(&m_);
        calls_.clear();
    }

private:
    mutable QMutex m_;
    QStringList calls_;
};

class FakeStudio : public ovix::StudioAccess {
public:
    bool working = false;
    bool accept = true;
    bool starts_working = true;
    QStringList briefs;
    int focus = 0;
    Signals engine_obj;
    bool is_working() const override { return working; }
    bool start_build(const QString& prompt) override {
        if (working) return false;
        briefs << prompt;
        if (!accept) return false;
        working = starts_working;
        return true;
    }
    void focus_input() override { ++focus; }
    QObject* engine() override { return &engine_obj; }
    // The engine ends a job: not working, then its report.
    void finish(const QString& dir) {
        working = false;
        emit engine_obj.sig_done(dir, QStringLiteral("summary"));
    }
    void fail(const QString& msg) {
        working = false;
        emit engine_obj.sig_error(msg);
    }
};

class FakeWindow;

// The recording window host.
class FakeHost : public ovix::WindowHost {
public:
    FakeHost();
    ~FakeHost() override;

    Record rec;
    bool worker = true;
    bool mic = true;
    QString state = QStringLiteral("standby");
    double screenread = 0.0;
    QString key = QStringLiteral("test-key-42");
    Json bus_state = Json::object();
    FakeStudio studio_;
    bool with_studio = true;
    FakeWindow* window = nullptr;
    QWidget* holder = nullptr;
    lumbrel::Bus bus_;
    QObject ws_obj, loop_obj;

    QWidget* widget() override;
    void add_sys(const QString& t) override { rec.add("sys:" + t); }
    void add_error(const QString& t) override { rec.add("error:" + t); }
    void add_warning(const QString& t) override { rec.add("warning:" + t); }
    void add_hexaloom_badge(const QString& m, bool ok) override { rec.add(QStringLiteral("badge:%1:").arg(ok) + m); }
    void add_screen_share_badge(bool a) override { rec.add(QStringLiteral("ssbadge:%1").arg(a)); }
    void set_status(const QString& s, const QString& l) override { rec.add("status:" + s + "|" + l); }
    void set_orb_state(const QString& n) override { rec.add("orb:" + n); }
    void set_cam_button_text(const QString& t) override { rec.add("cambtn:" + t); }
    void set_screen_button_sharing(bool on) override { rec.add(QStringLiteral("screenbtn:%1").arg(on)); }
    void update_hexaloom_status(bool b, const QString& m) override { rec.add(QStringLiteral("building:%1|").arg(b) + m); }
    void update_camera_status(bool a) override { rec.add(QStringLiteral("camstatus:%1").arg(a)); }
    void update_screenshare_status(bool a) override { rec.add(QStringLiteral("ssstatus:%1").arg(a)); }
    void update_camera_frame(const QImage& img) override { rec.add(QStringLiteral("camframe:%1").arg(img.width())); }
    void flash(const QString& t) override { rec.add("flash:" + t); }
    void show_page(const QString& k) override { rec.add("page:" + k); }
    QWidget* cam_panel_holder() override { return holder; }
    void set_hero_orb_scale(double f) override { rec.add(QStringLiteral("hero:%1").arg(f)); }
    void set_voice_orb_size(int px) override { rec.add(QStringLiteral("voiceorb:%1").arg(px)); }
    bool has_worker() const override { return worker; }
    void send_text(const QString& t) override { rec.add("send:" + t); }
    void push_screen_frame(const QString& f) override { rec.add("frame:" + f); }
    QObject* worker_ws() override { return &ws_obj; }
    QObject* worker_loop() override { return &loop_obj; }
    lumbrel::Bus* bus() override { return &bus_; }
    void set_bus_state(const QString& k, const Json& v) override {
        bus_state[zuvo::u8(k)] = v;
        rec.add("bus:" + k + "=" + zuvo::qs(v.dump()));
    }
    bool mic_on() const override { return mic; }
    QString voice_state() const override { return state; }
    double screenread_until() const override { return screenread; }
    QString api_key() const override { return key; }
    void on_mic_toggle() override { rec.add("mic_toggle"); }
    void on_camera() override { rec.add("camera_toggle"); }
    void on_api_change() override { rec.add("api_change"); }
    ovix::StudioAccess* studio() override { return with_studio ? &studio_ : nullptr; }
    void hide_coder_overlay() override { rec.add("hide_overlay"); }
};

// The window: forwards posted events and state changes to the parts.
class FakeWindow : public QWidget {
public:
    ovix::WindowParts* parts = nullptr;
    QStringList other_events;

protected:
    void customEvent(QEvent* e) override {
        if (!parts || !parts->custom_event(e)) other_events << QString::number(int(e->type()));
    }
    void changeEvent(QEvent* e) override {
        if (parts) parts->change_event(e);
        QWidget::changeEvent(e);
    }
};

// ---- optional deliverables ----

class FakeQuenlo : public quenlo::Module {
public:
    std::function<std::optional<QString>(const QString&)> route;
    Record rec;
    quenlo::Notify last_notify;
    QMutex m;
    std::optional<QString> handle_quick(const QString& text, quenlo::Notify notify) override {
        rec.add(thread_name() + ":" + text);
        {
            QMutexLocker l(&m);
            last_notify = notify;
        }
        return route ? route(text) : std::nullopt;
    }
    void start_background(quenlo::Notify) override {}
};

class FakeRepo : public sitehall::Repolink {
public:
    Record rec;
    Json answer = Json{{"ok", true}, {"github_url", "https://gh.example/u/site"}, {"pushed", 1}};
    QStringList files;  // what the pushed folder held, relative
    QString dir;        // the pushed folder
    Json push_project(const QString& repo, const QString& dir) override;
};

class FakeHosting : public sitehall::HostingDeploy {
public:
    Record rec;
    Json answer = Json{{"ok", true}, {"live_url", "https://site.example"}};
    bool raise = false;
    const FakeRepo* pushed = nullptr;
    bool pushed_folder_there = false;  // at the deploy, as a host deploying its files needs it
    Json deploy_from_github(const QString& name, const QString& repo) override {
        rec.add(thread_name() + ":" + name + "|" + repo);
        pushed_folder_there = pushed && QFileInfo(pushed->dir + "/index.html").isFile();
        if (raise) throw std::runtime_error("host down token=abc123secret");
        return answer;
    }
};

class FakeSitehall : public sitehall::Sitehall {
public:
    Record rec;
    Json answer = Json{{"success", true}, {"message", "Site bani"}};
    bool raise = false;
    FakeRepo repo;
    FakeHosting hosting;
    std::atomic<int> dialogs{0};
    FakeSitehall() { hosting.pushed = &repo; }
    bool is_hexaloom_command(const QString& c) override { return c.contains(QLatin1String("hexaloom")); }
    Json handle_command(const QString& c, QWidget* parent) override {
        rec.add(thread_name() + ":" + c + (parent ? "|parent" : "|noparent"));
        if (raise) throw std::runtime_error("builder crashed");
        return answer;
    }
    void show_result_dialog(const Json&, QWidget* parent) override {
        if (parent && QThread::currentThread() == qApp->thread()) ++dialogs;
    }
    sitehall::Repolink* _github() override { return &repo; }
    sitehall::HostingDeploy* _vercel() override { return &hosting; }
};

class FakeCamera : public glimmet::CameraVisionManager {
public:
    Signals sig;
    bool active = false;
    int describes = 0;
    QObject* got_ws = nullptr;
    QObject* got_loop = nullptr;
    QObject* object() override { return &sig; }
    void start() override {}
    void stop() override {}
    void shutdown() override {}
    void toggle() override { active = !active; }
    void set_auto_vision(bool) override {}
    bool describe_now(glimmet::WsGetter ws, glimmet::LoopGetter loop) override {
        ++describes;
        got_ws = ws();
        got_loop = loop();
        return true;
    }
    bool is_active() const override { return active; }
};

class FakeGlimmet : public glimmet::Module {
public:
    FakeCamera* made = nullptr;
    Panel* panel = nullptr;
    std::unique_ptr<glimmet::CameraVisionManager> make_manager() override {
        auto m = std::make_unique<FakeCamera>();
        made = m.get();
        return m;
    }
    QWidget* make_panel(glimmet::CameraVisionManager*, QWidget* parent) override {
        panel = new Panel;
        panel->setParent(parent);
        return panel;
    }
    std::unique_ptr<glimmet::VisionFrameInjector> make_injector(glimmet::WsGetter, glimmet::LoopGetter) override {
        return nullptr;
    }
};

class FakeShare : public panecast::ScreenShareManager {
public:
    Signals sig;
    bool active = false;
    int toggles = 0;
    QObject* object() override { return &sig; }
    void start() override {}
    void stop() override {}
    void toggle() override { ++toggles; }
    bool is_active() const override { return active; }
};

class FakePanecast : public panecast::Module {
public:
    FakeShare* made = nullptr;
    double fps = 0;
    std::unique_ptr<panecast::ScreenShareManager> make_manager(double f) override {
        fps = f;
        auto m = std::make_unique<FakeShare>();
        made = m.get();
        return m;
    }
    panecast::ScreenShareButton* make_button(QWidget*) override { return nullptr; }
    std::unique_ptr<panecast::ScreenFrameSender> make_sender() override { return nullptr; }
};

class FakeEdge : public rimshine::EdgeGlow {
public:
    Record* rec;
    explicit FakeEdge(Record* r) : rec(r) {}
    QObject* object() override { return nullptr; }
    void set_enabled(bool on) override { rec->add(QStringLiteral("enabled:%1").arg(on)); }
    void set_mode(const QString& mode) override { rec->add("mode:" + mode); }
    void _hide_all() override { rec->add("hide_all"); }
};

class FakeRimshine : public rimshine::Module {
public:
    Record rec;
    bool raise = false;
    std::unique_ptr<rimshine::EdgeGlow> make_edge_glow() override {
        if (raise) throw std::runtime_error("no overlay");
        return std::make_unique<FakeEdge>(&rec);
    }
};

class FakeOrb : public bobbinet::FloatingOrb {
public:
    Record* rec;
    Signals sig;
    bool visible = false;
    explicit FakeOrb(Record* r) : rec(r) {}
    QObject* object() override { return &sig; }
    void show_orb() override {
        visible = true;
        rec->add("show_orb");
    }
    void hide_orb() override {
        visible = false;
        rec->add("hide_orb");
    }
    bool isVisible() const override { return visible; }
    void set_state(const QString& s) override { rec->add("state:" + s); }
    void set_energy(double) override {}
    void say(const QString& t, const QString& kind, int ms) override { rec->add(QStringLiteral("say:%1|%2|").arg(kind).arg(ms) + t); }
    void alert(double) override {}
    void set_size(int px) override {
        rec->add(QStringLiteral("size:%1").arg(px));
        // The orb holds its size within 56..200 and keeps it in the preferences.
    }
    void set_menu_state(const zuvo::Json& flags) override { rec->add("menu:" + zuvo::qs(flags.dump())); }
    void set_menu_state_text(const QString& t, const QString& c) override { rec->add("menutext:" + t + "|" + c); }
};

class FakeBobbinet : public bobbinet::Module {
public:
    Record rec;
    FakeOrb* made = nullptr;
    bool raise = false;
    std::unique_ptr<bobbinet::FloatingOrb> make_orb() override {
        if (raise) throw std::runtime_error("no orb window");
        auto o = std::make_unique<FakeOrb>(&rec);
        made = o.get();
        return o;
    }
};

class FakeGuardian : public sentrel::ScreenGuardian {
public:
    Record* rec;
    Signals sig;
    std::atomic<bool> running{false};
    sentrel::BusyFn busy;
    sentrel::ApiKeyFn key;
    explicit FakeGuardian(Record* r) : rec(r) {}
    QObject* object() override { return &sig; }
    void start() override {
        rec->add("guardian_start");
        running = true;
    }
    void stop() override {
        rec->add("guardian_stop");
        running = false;
    }
    bool is_running() const override { return running; }
};

class FakeSentrel : public sentrel::Module {
public:
    Record rec;
    FakeGuardian* made = nullptr;
    std::unique_ptr<sentrel::ScreenGuardian> make_guardian(sentrel::BusyFn b, sentrel::ApiKeyFn k) override {
        auto g = std::make_unique<FakeGuardian>(&rec);
        g->busy = b;
        g->key = k;
        made = g.get();
        return g;
    }
};

class FakeWakerun : public wakerun::Module {
public:
    Record rec;
    bool enabled = false;
    bool refuse = false;
    bool handle_cli_flags(std::optional<QStringList>) override { return false; }
    std::unique_ptr<wakerun::SingleInstance> make_single_instance() override { return nullptr; }
    bool is_background_launch(std::optional<QStringList>) override { return false; }
    bool is_enabled() override { return enabled; }
    bool enable(bool background) override {
        rec.add(QStringLiteral("enable:%1").arg(background));
        if (refuse) return false;
        enabled = true;
        return true;
    }
    bool disable() override {
        rec.add("disable");
        if (refuse) return false;
        enabled = false;
        return true;
    }
};

// A host, a window and every fake, with the parts made on demand.
struct Rig {
    ovix::Modules mods;
    FakeHost host;
    FakeQuenlo quick;
    FakeSitehall* hall = nullptr;
    FakeGlimmet glim;
    FakePanecast pane;
    FakeRimshine rim;
    FakeBobbinet bob;
    FakeSentrel sent;
    FakeWakerun wake;
    ovix::PartTimings timings;
    std::unique_ptr<ovix::WindowParts> parts;
    QStringList init_calls;  // what the host saw while the parts were made

    // Every optional deliverable present.
    Rig();
    ~Rig();
    void without_orb() {
        mods.set_HAS_ORB(false);
        mods.set_bobbinet(nullptr);
        mods.set_sentrel(nullptr);
        mods.set_autostart(nullptr);
    }
    ovix::WindowParts& make();
    // Runs the event loop until `n` calls with `prefix` were recorded by the host.
    bool wait_for(const QString& prefix, int n = 1, int ms = 5000);
};

}  // namespace w13
