// The sign-in card: sign-in and registration form over the cloud account worker.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gatrell/gatrell.h"
#include "zuvo/text.h"

namespace gatrell {

namespace {

QString c(const char* name) { return QLatin1String(name); }

QLabel* label(const QString& text, const QString& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(style);
    return l;
}

}  // namespace

LoginCard::LoginCard(FirebaseWorker* firebase, QWidget* parent) : QFrame(parent), _fb(firebase) {
    _mode = QStringLiteral("login");
    _loading = false;

    setFixedWidth(400);
    setStyleSheet(QStringLiteral("QFrame{background:rgba(8,13,24,0.92);border:1px solid rgba(232,64,106,0.25);"
                                 "border-radius:18px;}"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(36, 32, 36, 32);
    lay->setSpacing(16);

    auto* logo_row = new QHBoxLayout();
    logo_row->setAlignment(Qt::AlignCenter);
    auto* ring = label(QStringLiteral("✦"),
                       QStringLiteral("border:2px solid ") + c(ACCENT) + QStringLiteral(";border-radius:24px;color:") +
                           c(ACCENT) + QStringLiteral(";font-size:20px;background:transparent;"),
                       this);
    ring->setAlignment(Qt::AlignCenter);
    ring->setFixedSize(48, 48);
    logo_row->addWidget(ring);
    logo_row->addSpacing(12);
    auto* logo_col = new QVBoxLayout();
    logo_col->setSpacing(0);
    logo_col->addWidget(label(QStringLiteral("zuvo"),
                              QStringLiteral("color:") + c(ACCENT) +
                                  QStringLiteral(";font-size:26px;font-weight:900;letter-spacing:6px;background:transparent;"),
                              this));
    logo_col->addWidget(label(QStringLiteral("v4.0  ·  AI Voice Companion"),
                              QStringLiteral("color:") + c(MUTED) +
                                  QStringLiteral(";font-size:9px;letter-spacing:2px;font-family:'Courier New';"
                                                 "background:transparent;"),
                              this));
    logo_row->addLayout(logo_col);
    lay->addLayout(logo_row);

    _title = label(QStringLiteral("WELCOME BACK"),
                   QStringLiteral("color:") + c(MUTED) +
                       QStringLiteral(";font-size:11px;letter-spacing:5px;font-family:'Courier New';"
                                      "background:transparent;margin-top:2px;"),
                   this);
    _title->setAlignment(Qt::AlignCenter);
    lay->addWidget(_title);
    lay->addSpacing(8);

    auto* sep = new QFrame(this);
    sep->setFixedHeight(1);
    sep->setStyleSheet(QStringLiteral("background:rgba(232,64,106,0.2);border:none;"));
    lay->addWidget(sep);
    lay->addSpacing(4);

    _name_field = new GlowInput(QStringLiteral("Your full name"), false, this);
    _name_field->setFixedHeight(46);
    _name_field->hide();
    lay->addWidget(_name_field);

    _email_field = new GlowInput(QStringLiteral("✉  Email address"), false, this);
    _email_field->setFixedHeight(46);
    lay->addWidget(_email_field);

    _pass_field = new GlowInput(QStringLiteral("🔒  Password"), true, this);
    _pass_field->setFixedHeight(46);
    connect(_pass_field, &QLineEdit::returnPressed, this, &LoginCard::_on_submit);
    lay->addWidget(_pass_field);

    _conf_field = new GlowInput(QStringLiteral("Confirm password"), true, this);
    _conf_field->setFixedHeight(46);
    _conf_field->hide();
    connect(_conf_field, &QLineEdit::returnPressed, this, &LoginCard::_on_submit);
    lay->addWidget(_conf_field);

    _err_lbl = label(QString(),
                     QStringLiteral("color:") + c(RED) +
                         QStringLiteral(";font-size:12px;font-family:'Segoe UI';background:rgba(231,76,60,0.06);"
                                        "border:1px solid rgba(231,76,60,0.2);border-radius:6px;padding:4px 8px;"
                                        "min-height:18px;"),
                     this);
    _err_lbl->setWordWrap(true);
    _err_lbl->setAlignment(Qt::AlignCenter);
    lay->addWidget(_err_lbl);

    _btn = new QPushButton(QStringLiteral("LOGIN  →"), this);
    _btn->setFixedHeight(48);
    _btn->setCursor(Qt::PointingHandCursor);
    _btn_style(false);
    connect(_btn, &QPushButton::clicked, this, &LoginCard::_on_submit);
    lay->addWidget(_btn);

    auto* tog_row = new QHBoxLayout();
    tog_row->setAlignment(Qt::AlignCenter);
    _tog_lbl = label(QStringLiteral("Don't have an account?"),
                     QStringLiteral("color:") + c(MUTED) + QStringLiteral(";font-size:12px;background:transparent;"), this);
    _tog_btn = new QPushButton(QStringLiteral("Create one"), this);
    _tog_btn->setFlat(true);
    _tog_btn->setCursor(Qt::PointingHandCursor);
    _tog_btn->setStyleSheet(QStringLiteral("color:") + c(CYAN) +
                            QStringLiteral(";font-size:12px;background:transparent;border:none;text-decoration:underline;"));
    connect(_tog_btn, &QPushButton::clicked, this, &LoginCard::_toggle_mode);
    tog_row->addWidget(_tog_lbl);
    tog_row->addWidget(_tog_btn);
    lay->addLayout(tog_row);

    if (_fb) {
        connect(_fb, &FirebaseWorker::sig_success, this, &LoginCard::_on_success);
        connect(_fb, &FirebaseWorker::sig_error, this, &LoginCard::_on_error);
    }
}

void LoginCard::_btn_style(bool loading) {
    if (loading) {
        _btn->setStyleSheet(QStringLiteral("QPushButton{background:rgba(232,64,106,0.3);border:1.5px solid rgba(232,64,106,0.4);"
                                           "border-radius:10px;color:rgba(255,255,255,0.5);font-size:13px;"
                                           "letter-spacing:3px;font-family:'Courier New';font-weight:normal;}"));
        return;
    }
    _btn->setStyleSheet(QStringLiteral("QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 %1,stop:1 #c0305a);"
                                       "border:none;border-radius:10px;color:white;font-size:13px;letter-spacing:3px;"
                                       "font-family:'Courier New';font-weight:700;}"
                                       "QPushButton:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 %2,stop:1 %1);}"
                                       "QPushButton:pressed{background:%1;}")
                            .arg(c(ACCENT), c(ACCENT2)));
}

void LoginCard::_set_loading(bool v) {
    _loading = v;
    _btn->setEnabled(!v);
    if (v) _btn->setText(QStringLiteral("LOADING..."));
    else _btn->setText(_mode == QLatin1String("login") ? QStringLiteral("LOGIN") : QStringLiteral("CREATE ACCOUNT"));
    _btn_style(v);
}

void LoginCard::_toggle_mode() {
    _err_lbl->clear();
    const bool to_register = _mode == QLatin1String("login");
    _mode = to_register ? QStringLiteral("register") : QStringLiteral("login");
    _title->setText(to_register ? QStringLiteral("JOIN zuvo") : QStringLiteral("WELCOME BACK  ❤"));
    _btn->setText(to_register ? QStringLiteral("CREATE ACCOUNT") : QStringLiteral("LOGIN"));
    _tog_lbl->setText(to_register ? QStringLiteral("Already have an account?") : QStringLiteral("Don't have an account?"));
    _tog_btn->setText(to_register ? QStringLiteral("Sign in") : QStringLiteral("Create one"));
    _name_field->setVisible(to_register);
    _conf_field->setVisible(to_register);
}

void LoginCard::_on_submit() {
    if (_loading) return;
    _err_lbl->clear();
    const QString email = zuvo::strip(_email_field->text());
    const QString password = _pass_field->text();
    if (email.isEmpty() || password.isEmpty()) {
        _err_lbl->setText(QStringLiteral("❌ Email and password are required"));
        return;
    }
    if (_mode == QLatin1String("register")) {
        QString name = zuvo::strip(_name_field->text());
        if (name.isEmpty()) {
            const int at = email.indexOf(QLatin1Char('@'));
            name = at < 0 ? email : email.left(at);
        }
        const QString confirm = _conf_field->text();
        if (password != confirm) {
            _err_lbl->setText(QStringLiteral("❌ Passwords do not match"));
            return;
        }
        if (zuvo::len_chars(password) < 6) {
            _err_lbl->setText(QStringLiteral("❌ Password must be at least 6 characters"));
            return;
        }
        _set_loading(true);
        if (_fb) _fb->register_(email, password, name);
        return;
    }
    _set_loading(true);
    if (_fb) _fb->login(email, password);
}

void LoginCard::_on_success(const gatrell::UserMap& user) {
    _set_loading(false);
    emit sig_login_ok(user);
}

void LoginCard::_on_error(const QString& msg) {
    _set_loading(false);
    _err_lbl->setText(msg);
}

}  // namespace gatrell
