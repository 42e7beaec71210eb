// The sign-in window, the session holder, the launcher and the stand-alone start.
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <algorithm>
#include <mutex>

#include "gatrell/gatrell.h"
#include "zuvo/log.h"

namespace gatrell {

namespace {

constexpr int WIN_W = 860;
constexpr int WIN_H = 560;

int floor_div(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

LoginWindow::LoginWindow() : QMainWindow(nullptr) {
    qRegisterMetaType<gatrell::UserMap>("gatrell::UserMap");
    setWindowTitle(QStringLiteral("zuvo — Login"));
    setFixedSize(WIN_W, WIN_H);
    _firebase = std::make_shared<FirebaseWorker>();

    _canvas = new ParticleCanvas(this);
    _canvas->setGeometry(0, 0, WIN_W, WIN_H);

    _card = new LoginCard(_firebase.get(), this);
    _card->adjustSize();
    const int h = _card->sizeHint().height() > 100 ? _card->sizeHint().height() : 480;
    _card->move(230, card_y(h));
    connect(_card, &LoginCard::sig_login_ok, this, &LoginWindow::_on_login);

    auto* subtitle = new QLabel(QStringLiteral("OMNI VOICE INSIGHT XPERT"), this);
    subtitle->setGeometry(0, 12, WIN_W, 18);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(QStringLiteral("color:rgba(0,212,255,0.22);font-family:'Courier New';font-size:9px;"
                                           "letter-spacing:3px;background:transparent;"));

    auto* footer = new QLabel(QStringLiteral("✨  Powered by Gemini 2.5  •  zuvo v4.0  •  Made with ❤️ for Boss"), this);
    footer->setGeometry(0, 534, WIN_W, 20);
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(QStringLiteral("color:rgba(107,115,148,0.6);font-size:10px;font-family:'Segoe UI';"
                                         "background:transparent;"));
}

LoginWindow::~LoginWindow() {
    // The card goes first: it holds a plain pointer to the worker.
    delete _card;
    _card = nullptr;
}

int LoginWindow::card_y(int hint_height) {
    const int h = hint_height > 100 ? hint_height : 480;
    return std::max(floor_div(WIN_H - h, 2), 30);
}

void LoginWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (_canvas) _canvas->setGeometry(0, 0, width(), height());
}

void LoginWindow::_on_login(const gatrell::UserMap& user) {
    emit sig_logged_in(user);
    hide();
}

// ---- Session ------------------------------------------------------------------------------

namespace {

struct SessionData {
    std::mutex mutex;
    QString uid, email, display_name, id_token;
    std::shared_ptr<FirebaseWorker> firebase;
};

SessionData& session() {
    static SessionData* s = new SessionData;  // lives until the process ends
    return *s;
}

LoginWindow* standalone = nullptr;

}  // namespace

void Session::set(const UserMap& user, std::shared_ptr<FirebaseWorker> fb) {
    SessionData& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.uid = user.uid;
    s.email = user.email;
    s.display_name = user.displayName;
    s.id_token = user.idToken;
    s.firebase = std::move(fb);
}

void Session::save_message(const QString& role, const QString& text) {
    SessionData& s = session();
    std::shared_ptr<FirebaseWorker> fb;
    QString uid, token;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        fb = s.firebase;
        uid = s.uid;
        token = s.id_token;
    }
    if (!fb || uid.isEmpty() || token.isEmpty()) return;
    fb->save_message(uid, token, role, text);
}

bool Session::is_logged_in() {
    SessionData& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    return !s.uid.isEmpty();
}

#define SESSION_FIELD(name, member)                  \
    QString Session::name() {                        \
        SessionData& s = session();                  \
        std::lock_guard<std::mutex> lock(s.mutex);   \
        return s.member;                             \
    }
SESSION_FIELD(uid, uid)
SESSION_FIELD(email, email)
SESSION_FIELD(display_name, display_name)
SESSION_FIELD(id_token, id_token)
#undef SESSION_FIELD

std::shared_ptr<FirebaseWorker> Session::firebase() {
    SessionData& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.firebase;
}

// ---- launcher and stand-alone start -------------------------------------------------------

std::unique_ptr<LoginWindow> launch_login(std::function<void(const UserMap&)> on_success_callback) {
    auto w = std::make_unique<LoginWindow>();
    QObject::connect(w.get(), &LoginWindow::sig_logged_in, w.get(),
                     [cb = std::move(on_success_callback)](const UserMap& user) {
                         if (cb) cb(user);
                     });
    w->show();
    return w;
}

LoginWindow* standalone_window() { return standalone; }

void on_login(const UserMap& user) {
    zuvo::log_line(QString(), QString());
    zuvo::log_line(QString(), QStringLiteral("✅ Login successful!"));
    zuvo::log_line(QString(), QStringLiteral("   Name:  ") + user.displayName);
    zuvo::log_line(QString(), QStringLiteral("   Email: ") + user.email);
    zuvo::log_line(QString(), QStringLiteral("   UID:   ") + user.uid);
    Session::set(user, standalone ? standalone->get_firebase() : nullptr);
    QCoreApplication::exit(0);
}

int run_standalone(QApplication& app) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(QLatin1String(BG)));
    pal.setColor(QPalette::WindowText, QColor(QLatin1String(TEXT)));
    pal.setColor(QPalette::Base, QColor(QLatin1String(BG2)));
    pal.setColor(QPalette::Text, QColor(QLatin1String(TEXT)));
    pal.setColor(QPalette::Button, QColor(QLatin1String(BG3)));
    pal.setColor(QPalette::ButtonText, QColor(QLatin1String(TEXT)));
    pal.setColor(QPalette::Highlight, QColor(QLatin1String(ACCENT)));
    pal.setColor(QPalette::HighlightedText, QColor(QStringLiteral("#ffffff")));
    QApplication::setPalette(pal);

    LoginWindow w;
    standalone = &w;
    QObject::connect(&w, &LoginWindow::sig_logged_in, &w, [](const UserMap& user) { on_login(user); });
    w.show();
    const int rc = app.exec();
    standalone = nullptr;
    return rc;
}

}  // namespace gatrell
