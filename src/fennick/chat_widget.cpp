#include "fennick/chat_widget.h"

#include <QDynamicPropertyChangeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <iterator>

#include "zuvo/window_cover.h"

namespace fennick {

namespace {

const char* const AVATAR_GRADIENT =
    "background:qradialgradient(cx:0.4,cy:0.4,radius:0.8,stop:0 #FF2E43,stop:1 #8A1020);";

const char* const USER_LOOK =
    "background:rgba(60,22,30,0.92);border:1px solid rgba(255,46,67,0.40);border-radius:10px;"
    "border-bottom-right-radius:3px;padding:8px 12px;color:#F4E8EA;font-size:14px;";
const char* const OVIX_AVATAR_LOOK = "border-radius:11px;color:white;font-size:8px;font-weight:bold;";
const char* const OVIX_NAME_LOOK = "color:#9C99A4;font-size:10px;background:transparent;";
const char* const OVIX_LOOK =
    "background:transparent;border:none;padding:3px 2px;color:#F4F3F6;font-size:14px;line-height:160%;";

const char* const LINE_COLOURS[] = {ChatWidget::SYS_DEFAULT, ChatWidget::SYS_ERROR,    ChatWidget::SYS_WARNING,
                                    ChatWidget::SYS_BUILD_OK, ChatWidget::SYS_SHARE_ON, ChatWidget::SYS_SHARE_OFF};

QString line_look(const QString& color) {
    return QStringLiteral("color:") + ChatWidget::css_color(color) +
           QStringLiteral(";font-size:10px;background:transparent;padding:2px;");
}

// The entries' looks, set once on the column; each entry names its own in its "chat" property.
// A style sheet of its own would be parsed and kept for each widget of every entry the chat keeps.
QString column_sheet() {
    QString s = QStringLiteral("#chat_column{background:transparent;}QWidget[chat=\"row\"]{background:transparent;}");
    const auto rule = [&s](const QString& name, const QString& look) {
        s += QStringLiteral("QLabel[chat=\"") + name + QStringLiteral("\"]{") + look + QLatin1Char('}');
    };
    rule(QStringLiteral("user"), QLatin1String(USER_LOOK));
    rule(QStringLiteral("avatar"), QLatin1String(AVATAR_GRADIENT) + QLatin1String(OVIX_AVATAR_LOOK));
    rule(QStringLiteral("name"), QLatin1String(OVIX_NAME_LOOK));
    rule(QStringLiteral("ovix"), QLatin1String(OVIX_LOOK));
    for (const char* c : LINE_COLOURS) rule(QStringLiteral("line") + QLatin1String(c + 1), line_look(QLatin1String(c)));
    return s;
}

// Every text shown here comes from the model, the user or a tool: never read as markup.
QLabel* plain_label(const QString& text) {
    auto* l = new QLabel;
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// A bubble's text is selectable by mouse. Selecting needs the label's text document (several
// KiB), so it is made when the pointer comes over the label and dropped again when the pointer
// leaves with nothing selected.
class SelectOnHover : public QObject {
public:
    using QObject::QObject;
    void watch(QLabel* l) { l->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* l = static_cast<QLabel*>(o);
        switch (e->type()) {
            case QEvent::Enter:
                l->setTextInteractionFlags(Qt::TextSelectableByMouse);
                break;
            case QEvent::Leave:
            case QEvent::FocusOut:
                if (!l->underMouse() && !l->hasSelectedText()) l->setTextInteractionFlags(Qt::NoTextInteraction);
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

ChatWidget::ChatWidget() {
    setObjectName(QStringLiteral("chatw"));
    setStyleSheet(QStringLiteral(
        "#chatw{background:rgba(14,12,18,0.92);border:1px solid rgba(255,255,255,0.08);border-radius:14px;}"
        "QLabel{border:none;}"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* header = new QWidget;
    header->setFixedHeight(48);
    header->setStyleSheet(QStringLiteral(
        "background:rgba(20,16,24,0.99);border-radius:10px;border-bottom-left-radius:0;"
        "border-bottom-right-radius:0;border-bottom:1px solid rgba(255,255,255,0.08);"));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 0, 14, 0);
    hl->setSpacing(10);
    auto* avatar = new QWidget;
    avatar->setFixedSize(30, 30);
    avatar->setStyleSheet(QLatin1String(AVATAR_GRADIENT) + QStringLiteral("border-radius:15px;"));
    auto* al = new QHBoxLayout(avatar);
    al->setContentsMargins(0, 0, 0, 0);
    auto* ai = new QLabel(QStringLiteral("AI"));
    ai->setAlignment(Qt::AlignCenter);
    ai->setStyleSheet(QStringLiteral("color:white;font-size:9px;font-weight:bold;background:transparent;"));
    al->addWidget(ai);
    hl->addWidget(avatar);
    hl->addWidget(new QLabel(QStringLiteral("ZUVO Assistant")));
    hl->addStretch();
    hl->addWidget(new QLabel(QStringLiteral("• • •")));
    lay->addWidget(header);

    auto* sub = new QWidget;
    sub->setFixedHeight(34);
    sub->setStyleSheet(QStringLiteral(
        "background:rgba(16,13,20,0.99);border-bottom:1px solid rgba(255,255,255,0.05);"));
    auto* sl = new QHBoxLayout(sub);
    sl->setContentsMargins(14, 0, 14, 0);
    sl->setSpacing(8);
    sl->addWidget(new QLabel(QStringLiteral("●")));
    sl->addSpacing(4);
    sl->addWidget(new QLabel(QStringLiteral("User")));
    sl->addStretch();
    lay->addWidget(sub);

    _scroll = new QScrollArea;
    _scroll->setWidgetResizable(true);
    _scroll->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:transparent;width:4px;}"
        "QScrollBar::handle:vertical{background:rgba(255,255,255,0.12);border-radius:2px;min-height:20px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"));
    _mw = new QWidget;
    _mw->setObjectName(QStringLiteral("chat_column"));
    _mw->setStyleSheet(column_sheet());
    _hover = new SelectOnHover(this);
    _ml = new QVBoxLayout(_mw);
    _ml->setContentsMargins(10, 10, 10, 10);
    _ml->setSpacing(10);
    _ml->setAlignment(Qt::AlignTop);
    _scroll->setWidget(_mw);
    lay->addWidget(_scroll, 1);
    // A scroll to the end can run before the new row's layout has settled; keep following the
    // end until the user scrolls away.
    QScrollBar* bar = _scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (_follow) bar->setValue(max);
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) {
        if (v != bar->maximum()) _follow = false;
    });
}

QString ChatWidget::css_color(const QString& c) {
    if (c.size() != 9 || !c.startsWith(QLatin1Char('#'))) return c;
    bool ok = true;
    int parts[4];
    for (int i = 0; i < 4 && ok; ++i) parts[i] = c.midRef(1 + 2 * i, 2).toInt(&ok, 16);
    if (!ok) return c;
    // Qt reads "#AARRGGBB"; the rgba form keeps the opacity where it belongs.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

bool ChatWidget::seen() const {
    if (!isVisible()) return false;
    const QWidget* w = window();
    return !(w->windowState() & Qt::WindowMinimized) && !zuvo::platform::window_covered(w->windowHandle());
}

QVBoxLayout* ChatWidget::column() const {
    const_cast<ChatWidget*>(this)->_build_held();
    return _ml;
}

void ChatWidget::showEvent(QShowEvent* e) {
    QFrame::showEvent(e);
    _watch_window();
    _catch_up();
}

void ChatWidget::changeEvent(QEvent* e) {
    QFrame::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) _catch_up();  // a transcript that is its own window
}

void ChatWidget::_watch_window() {
    QWidget* w = window();
    if (w != this && w != _window) {
        if (_window) _window->removeEventFilter(this);
        _window = w;
        w->installEventFilter(this);
    }
    QWindow* handle = w->windowHandle();
    if (handle && handle != _handle) {
        if (_handle) _handle->removeEventFilter(this);
        _handle = handle;
        handle->installEventFilter(this);
        zuvo::platform::window_cover().watch(handle);
    }
}

bool ChatWidget::eventFilter(QObject* watched, QEvent* e) {
    if (watched == _window && e->type() == QEvent::WindowStateChange) {
        _catch_up();
    } else if (watched == _handle && e->type() == QEvent::DynamicPropertyChange &&
               static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == zuvo::platform::COVERED_PROPERTY) {
        _catch_up();
    }
    return QFrame::eventFilter(watched, e);
}

void ChatWidget::_catch_up() {
    if (!seen()) return;
    _build_held();
    if (_scroll_owed) {
        // At once: the column's late growth is followed from here (`_follow`).
        _scroll_owed = false;
        _bot();
    }
}

void ChatWidget::_scroll_later(int ms) {
    if (!seen()) {
        _scroll_owed = true;
        return;
    }
    QPointer<ChatWidget> self(this);
    QTimer::singleShot(ms, this, [self] {
        if (self) self->_bot();
    });
}

QLabel* ChatWidget::_user_lbl(const QString& txt) {
    _build_held();
    _tail.clear();
    QLabel* l = plain_label(txt);
    l->setWordWrap(true);
    l->setMaximumWidth(520);
    static_cast<SelectOnHover*>(_hover)->watch(l);
    l->setProperty("chat", QStringLiteral("user"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(l);
    auto* w = new QWidget;
    w->setProperty("chat", QStringLiteral("row"));
    w->setLayout(row);
    _ml->addWidget(w);
    _scroll_later(20);
    return l;
}

QLabel* ChatWidget::_ovix_row(const QString& txt) {
    _build_held();
    _tail.clear();
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 2);
    head->setSpacing(6);
    auto* av = new QLabel(QStringLiteral("AI"));
    av->setFixedSize(22, 22);
    av->setAlignment(Qt::AlignCenter);
    av->setProperty("chat", QStringLiteral("avatar"));
    auto* name = new QLabel(QStringLiteral("ZUVO"));
    name->setProperty("chat", QStringLiteral("name"));
    head->addWidget(av);
    head->addWidget(name);
    head->addStretch();

    QLabel* l = plain_label(txt);
    l->setWordWrap(true);
    l->setMaximumWidth(560);
    static_cast<SelectOnHover*>(_hover)->watch(l);
    l->setProperty("chat", QStringLiteral("ovix"));

    auto* w = new QWidget;
    w->setProperty("chat", QStringLiteral("row"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addLayout(head);
    // Beside a stretch the label's wrapped height is reckoned at its own width, not the column's.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(l, 1);
    body->addStretch();
    v->addLayout(body);
    _ml->addWidget(w);
    _scroll_later(20);
    return l;
}

QString ChatWidget::counted(const QString& text, int count) {
    return count > 1 ? text + QStringLiteral(" ×") + QString::number(count) : text;
}

void ChatWidget::_sys_lbl(const QString& txt, const QString& color) {
    for (auto it = _tail.begin(); it != _tail.end(); ++it)
        if (it->text == txt && it->color == color) {
            _repeat(it);
            return;
        }
    if (!seen() && int(_held.size()) < HELD_MAX) {
        // Nobody sees it yet: it is built when the transcript is seen (or with the next entry).
        _held.push_back({txt, color});
        _tail.push_back({txt, color});
        _scroll_owed = true;
    } else {
        _build_held();
        _tail.push_back({txt, color, 1, _build_line(txt, color)});
        _scroll_later(20);
    }
    if (int(_tail.size()) > REPEAT_WINDOW) _tail.erase(_tail.begin());
}

void ChatWidget::_repeat(std::vector<TailLine>::iterator it) {
    TailLine line = *it;
    ++line.count;
    _tail.erase(it);
    if (line.label && !_held.empty()) {
        // Lines wait after it: it waits with them, as the newest.
        _ml->removeWidget(line.label);
        delete line.label;
        line.label = nullptr;
    }
    if (line.label) {
        line.label->setText(counted(line.text, line.count));
        _ml->removeWidget(line.label);
        _ml->addWidget(line.label);
        _scroll_later(20);
    } else {
        for (auto h = _held.rbegin(); h != _held.rend(); ++h)
            if (h->text == line.text && h->color == line.color) {
                _held.erase(std::next(h).base());
                break;
            }
        _held.push_back({line.text, line.color, line.count});
        _scroll_owed = true;
    }
    _tail.push_back(line);
}

QLabel* ChatWidget::_build_line(const QString& txt, const QString& color, int count) {
    QLabel* l = plain_label(counted(txt, count));
    l->setAlignment(Qt::AlignCenter);
    const bool known = std::any_of(std::begin(LINE_COLOURS), std::end(LINE_COLOURS),
                                   [&color](const char* c) { return color == QLatin1String(c); });
    if (known) l->setProperty("chat", QStringLiteral("line") + color.mid(1));
    else l->setStyleSheet(line_look(color));
    _ml->addWidget(l);
    return l;
}

void ChatWidget::_build_held() {
    if (_held.empty()) return;
    std::vector<HeldLine> held;
    held.swap(_held);
    std::vector<QLabel*> built;
    for (const HeldLine& h : held) built.push_back(_build_line(h.text, h.color, h.count));
    // The waiting entries of the tail are the newest held lines, in order.
    size_t waiting = 0;
    for (const TailLine& t : _tail) waiting += t.label == nullptr;
    size_t next = built.size() - std::min(waiting, built.size());
    for (TailLine& t : _tail)
        if (!t.label && next < built.size()) t.label = built[next++];
}

void ChatWidget::_bot() {
    QScrollBar* bar = _scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    _follow = true;
}

void ChatWidget::add_sys(const QString& t) { _sys_lbl(t); }

void ChatWidget::add_error(const QString& txt) {
    _sys_lbl(QStringLiteral("⚠️  ") + txt, QString::fromLatin1(SYS_ERROR));
}

void ChatWidget::add_warning(const QString& txt) {
    _sys_lbl(QStringLiteral("⚡ ") + txt, QString::fromLatin1(SYS_WARNING));
}

void ChatWidget::add_screen_share_badge(bool active) {
    if (active)
        _sys_lbl(QStringLiteral("🖥️  Screen sharing STARTED — ZUVO ab tumhari screen dekh sakti hai"),
                 QString::fromLatin1(SYS_SHARE_ON));
    else
        _sys_lbl(QStringLiteral("🖥️  Screen sharing STOPPED"), QString::fromLatin1(SYS_SHARE_OFF));
}

void ChatWidget::add_hexaloom_badge(const QString& msg, bool success) {
    _sys_lbl(QStringLiteral("🌐 ") + msg, QString::fromLatin1(success ? SYS_BUILD_OK : SYS_ERROR));
}

void ChatWidget::update_live_user(const QString& t) {
    if (t.trimmed().isEmpty()) {
        _live_u = nullptr;
        return;
    }
    if (_live_u) {
        _live_u->setText(t);
        _scroll_later(10);
    } else {
        _live_u = _user_lbl(t);
    }
}

void ChatWidget::update_live_ovix(const QString& t) {
    if (t.trimmed().isEmpty()) {
        _live_a = nullptr;
        return;
    }
    if (_live_a) {
        _live_a->setText(t);
        _scroll_later(10);
    } else {
        _live_a = _ovix_row(t);
    }
}

void ChatWidget::finalize_user(const QString& t) {
    if (_live_u) {
        _live_u->setText(t);
        _live_u = nullptr;
    } else {
        _user_lbl(t);
    }
}

void ChatWidget::finalize_ovix(const QString& t) {
    if (_live_a) {
        _live_a->setText(t);
        _live_a = nullptr;
    } else {
        _ovix_row(t);
    }
}

}  // namespace fennick
#include "fennick/moc_chat_widget.cpp"
