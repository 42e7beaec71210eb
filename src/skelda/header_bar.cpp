#include "skelda/header_bar.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWindow>

#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"

namespace skelda {

void Proxy::set_sharing(bool on) const {
    setText(on ? QStringLiteral("Screen share: ON  ●") : QStringLiteral("Screen share: OFF"));
}

HeaderBar::HeaderBar(const QString& live_model_key, const std::vector<std::pair<QString, QString>>& models,
                     QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 12, 0);
    row->setSpacing(8);
    row->addStretch(0);

    // Each part is made in its parent: styled once, where it is shown.
    _online = new QPushButton(this);
    _online->setCursor(Qt::PointingHandCursor);
    _online->setFixedSize(138, 40);
    _online->setStyleSheet(css3d(QStringLiteral("QPushButton"), QStringLiteral("ghost"), 12) +
                           QStringLiteral("QPushButton::menu-indicator{image:none;}"));
    lift(_online, 12, 4, 160);
    auto* pl = new QHBoxLayout(_online);
    pl->setContentsMargins(16, 0, 12, 0);
    pl->setSpacing(8);
    _dot = new QLabel(QStringLiteral("●"), _online);
    _otxt = new QLabel(QStringLiteral("Online"), _online);
    _chev = new QLabel(_online);
    _chev->setPixmap(svg_pixmap(QStringLiteral("chevron_down"), QStringLiteral("#C9C6CF"), 18));
    for (QLabel* l : {_dot, _otxt, _chev}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    _otxt->setStyleSheet(QStringLiteral("color:#fff;") + F(500, 16));
    pl->addWidget(_dot);
    pl->addWidget(_otxt, 1);
    pl->addWidget(_chev);

    _set_online(true);

    _menu = new QMenu(this);
    _menu->setStyleSheet(QStringLiteral("QMenu{background:#121016;color:#EDEBF0;border:1px solid ") + T.line_red +
                         QStringLiteral(";border-radius:8px;padding:6px;") + F(500, 14) +
                         QStringLiteral(";}\n            QMenu::item{padding:8px 22px;border-radius:6px;}"
                                        "QMenu::item:selected{background:rgba(255,46,67,0.25);}\n            "
                                        "QMenu::separator{height:1px;background:") +
                         T.line + QStringLiteral(";margin:6px 4px;}"));

    struct Row {
        const char* key;
        QString text;
        void (HeaderBar::*sig)();
    };
    const std::vector<Row> rows = {
        {"mode", QStringLiteral("Mode: ZUVO 🌸"), &HeaderBar::sig_mode},
        {"voice", QStringLiteral("Voice: Female"), &HeaderBar::sig_voice},
        {nullptr, QString(), nullptr},
        {"camera", QStringLiteral("🎥  Camera On/Off"), &HeaderBar::sig_camera},
        {"screen", QStringLiteral("Screen share: OFF"), &HeaderBar::sig_screenshare},
        {nullptr, QString(), nullptr},
        {"mic", QStringLiteral("🎙  Mic / Speaker…"), &HeaderBar::sig_mic_select},
        {"api", QStringLiteral("🔑  API key…"), &HeaderBar::sig_api_change},
    };
    for (const Row& r : rows) {
        if (!r.key) {
            _menu->addSeparator();
            continue;
        }
        QAction* a = _menu->addAction(r.text);
        const auto sig = r.sig;
        connect(a, &QAction::triggered, this, [this, sig](bool) { emit(this->*sig)(); });
        _act[QString::fromLatin1(r.key)] = a;
    }

    _model_menu = _menu->addMenu(QStringLiteral("⚡  Voice model"));
    _model_menu->setStyleSheet(_menu->styleSheet());
    _model_group = new QActionGroup(_model_menu);
    _model_group->setExclusive(true);
    for (const auto& [key, label] : models) {
        QAction* a = _model_menu->addAction(label);
        a->setCheckable(true);
        a->setChecked(key == live_model_key);
        _model_group->addAction(a);
        _model_acts.emplace_back(key, a);
        const QString k = key;
        connect(a, &QAction::triggered, this, [this, k](bool) { emit sig_model(k); });
    }

    _online->setMenu(_menu);
    // A hidden widget's first resize event waits for its first show, unless a paint of what holds
    // it (a shadow's picture of the window's parts) sends it first; a menu's lays out all its
    // rows (the emoji font's fallback with them). The menus lay themselves out as they open.
    for (QMenu* m : {_menu, _model_menu}) m->setAttribute(Qt::WA_PendingResizeEvent, false);
    row->addWidget(_online);
    row->addSpacing(18);

    cam_btn = Proxy([this](const QString& t) { _act.at(QStringLiteral("camera"))->setText(t); });
    voice_btn = Proxy([this](const QString& t) { _act.at(QStringLiteral("voice"))->setText(t); });
    screen_btn = Proxy([this](const QString& t) { _act.at(QStringLiteral("screen"))->setText(t); });

    struct Win {
        const char* icon;
        const char* kind;
        int action;
    };
    for (const Win& w : {Win{"minus", "ghost", 0}, Win{"square", "ghost", 1}, Win{"x", "danger", 2}}) {
        auto* b = new QPushButton(this);
        b->setFixedSize(40, 40);
        b->setCursor(Qt::PointingHandCursor);
        b->setFlat(true);
        b->setIcon(svg_icon(QString::fromLatin1(w.icon), QStringLiteral("#E8E6EC"), 20, 1.6));
        b->setIconSize(QSize(20, 20));
        b->setStyleSheet(css3d(QStringLiteral("QPushButton"), QString::fromLatin1(w.kind), 9));
        lift(b, 10, 3, 150);
        const int act = w.action;
        connect(b, &QPushButton::clicked, this, [this, act] {
            if (act == 0) window()->showMinimized();
            else if (act == 1) _toggle_max();
            else window()->close();
        });
        row->addWidget(b);
        _win_btns.push_back(b);
    }
}

void HeaderBar::_set_online(bool ok) {
    const QString colour = ok ? T.green : T.red;
    _dot->setStyleSheet(QStringLiteral("color:") + colour + QStringLiteral(";font-size:12px;"));
    _otxt->setText(ok ? QStringLiteral("Online") : QStringLiteral("Offline"));
}

void HeaderBar::set_status(const QString& state, const QString& label) {
    _error = state == QLatin1String("error");
    _set_online(_session && !_error);
    emit sig_status_text(state, label);
}

void HeaderBar::set_session(bool open) {
    _session = open;
    _set_online(_session && !_error);
}

void HeaderBar::set_model_label(const QString& key) {
    for (const auto& [k, a] : _model_acts)
        if (k == key) {
            a->setChecked(true);
            return;
        }
}

void HeaderBar::set_mode_label(const QString& text) { _act.at(QStringLiteral("mode"))->setText(text); }

void HeaderBar::_toggle_max() {
    QWidget* w = window();
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
}

void HeaderBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        if (QWindow* h = window()->windowHandle()) {
            emit _move_started();
            h->startSystemMove();
        }
    }
}

void HeaderBar::mouseDoubleClickEvent(QMouseEvent*) { _toggle_max(); }

}  // namespace skelda
#include "skelda/moc_header_bar.cpp"
