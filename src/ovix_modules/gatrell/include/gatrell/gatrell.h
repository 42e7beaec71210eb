#pragma once
// Sign-in with the cloud account: the cloud account worker, the animated sign-in window and
// card, the process-wide session holder and the launcher the entry programs use.
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QLabel;
class QPushButton;
class QTimer;

namespace gatrell {

// ---- palette ------------------------------------------------------------------------------
inline constexpr const char* BG = "#050810";
inline constexpr const char* BG2 = "#080d18";
inline constexpr const char* BG3 = "#0d1525";
inline constexpr const char* ACCENT = "#e8406a";
inline constexpr const char* ACCENT2 = "#ff6b9d";
inline constexpr const char* CYAN = "#00d4ff";
inline constexpr const char* GOLD = "#ffd060";
inline constexpr const char* TEXT = "#e8eaf6";
inline constexpr const char* MUTED = "#6b7394";
inline constexpr const char* GREEN = "#2ecc71";
inline constexpr const char* RED = "#e74c3c";

// ---- user map -----------------------------------------------------------------------------
// What a successful sign-in or registration hands on, in this order.
struct UserMap {
    QString uid;
    QString email;
    QString displayName;
    QString idToken;
};

// ---- cloud account worker -----------------------------------------------------------------
// Every request runs on a thread of its own; results come back through the two signals
// (queued to receivers on the GUI thread). Nothing is emitted once the worker is gone.
class FirebaseWorker : public QObject {
    Q_OBJECT
public:
    FirebaseWorker();
    ~FirebaseWorker() override;

    void login(const QString& email, const QString& password);
    void register_(const QString& email, const QString& password, const QString& name);
    // Starts one write of a conversation message and returns at once; reports nothing.
    void save_message(const QString& uid, const QString& id_token, const QString& role, const QString& text);

    // The flows themselves, run on the calling thread (the request threads call these).
    void _login(const QString& email, const QString& password);
    void _register(const QString& email, const QString& password, const QString& name);
    static void _create_user_profile(const QString& uid, const QString& id_token, const QString& name,
                                     const QString& email);
    static void _save_login_record(const QString& uid, const QString& id_token, const QString& display_name);
    static void _save_message(const QString& uid, const QString& id_token, const QString& role, const QString& text);

signals:
    void sig_success(const gatrell::UserMap& user);
    void sig_error(const QString& msg);

private:
    struct Relay;
    std::shared_ptr<Relay> relay_;
};

// ---- particle background and glowing input ------------------------------------------------
class ParticleCanvas : public QWidget {
    Q_OBJECT
public:
    struct Particle {
        double x, y, vx, vy, r, a;
    };
    explicit ParticleCanvas(QWidget* parent = nullptr);

    std::vector<Particle> _pts;
    double _t = 0.0;
    QTimer* timer() const { return timer_; }

public slots:
    void _tick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QTimer* timer_ = nullptr;
};

class GlowInput : public QLineEdit {
    Q_OBJECT
public:
    explicit GlowInput(const QString& placeholder = QString(), bool echo = false, QWidget* parent = nullptr);
    void _update_style(bool focused);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// ---- sign-in card -------------------------------------------------------------------------
class LoginCard : public QFrame {
    Q_OBJECT
public:
    explicit LoginCard(FirebaseWorker* firebase, QWidget* parent = nullptr);

    FirebaseWorker* _fb;
    QString _mode = QStringLiteral("login");
    bool _loading = false;
    QLabel* _title = nullptr;
    GlowInput* _name_field = nullptr;
    GlowInput* _email_field = nullptr;
    GlowInput* _pass_field = nullptr;
    GlowInput* _conf_field = nullptr;
    QLabel* _err_lbl = nullptr;
    QPushButton* _btn = nullptr;
    QLabel* _tog_lbl = nullptr;
    QPushButton* _tog_btn = nullptr;

    void _set_loading(bool v);
    void _btn_style(bool loading);

signals:
    void sig_login_ok(const gatrell::UserMap& user);

public slots:
    void _on_submit();
    void _toggle_mode();
    void _on_success(const gatrell::UserMap& user);
    void _on_error(const QString& msg);
};

// ---- sign-in window, session holder, launcher ---------------------------------------------
class LoginWindow : public QMainWindow {
    Q_OBJECT
public:
    LoginWindow();
    ~LoginWindow() override;

    std::shared_ptr<FirebaseWorker> get_firebase() const { return _firebase; }
    // Where the card goes for a given size-hint height (x is always 230).
    static int card_y(int hint_height);

    std::shared_ptr<FirebaseWorker> _firebase;
    ParticleCanvas* _canvas = nullptr;
    LoginCard* _card = nullptr;

signals:
    void sig_logged_in(const gatrell::UserMap& user);

protected:
    void resizeEvent(QResizeEvent* e) override;

private slots:
    void _on_login(const gatrell::UserMap& user);
};

// One signed-in user per process; filled at sign-in, read afterwards from any thread.
class Session {
public:
    Session() = delete;
    static void set(const UserMap& user, std::shared_ptr<FirebaseWorker> fb);
    // Logs one message for the signed-in user; returns at once, does nothing while no
    // session (or no token) is set.
    static void save_message(const QString& role, const QString& text);
    static bool is_logged_in();

    static QString uid();
    static QString email();
    static QString display_name();
    static QString id_token();
    static std::shared_ptr<FirebaseWorker> firebase();
};

// Creates the window, connects its sig_logged_in to the callback and shows it.
std::unique_ptr<LoginWindow> launch_login(std::function<void(const UserMap&)> on_success_callback);

// The stand-alone start's success handler, and the stand-alone start on an existing application.
void on_login(const UserMap& user);
int run_standalone(QApplication& app);
// The stand-alone start's window while it runs, else null.
LoginWindow* standalone_window();

}  // namespace gatrell

Q_DECLARE_METATYPE(gatrell::UserMap)
