#include "bobbinet/orb_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "bobbinet/kit.h"
#include "zuvo/text.h"

namespace bobbinet {

namespace {
// A style sheet set again repolishes the widget even when it is the same; the window syncs the
// menu every 1.5 s, mostly with nothing changed.
void restyle(QWidget* w, const QString& css) {
    if (w->styleSheet() != css) w->setStyleSheet(css);
}
}  // namespace

const std::array<OrbMenu::Item, 7> OrbMenu::ITEMS = {{
    {"open", "home", "ZUVO kholo"},
    {"mic", "mic", "Mic"},
    {"guardian", "shield", "Screen Guardian"},
    {"screenshare", "screenshot", "Screen share"},
    {"camera", "camera", "Camera"},
    {"settings", "gear", "Settings"},
    {"quit", "power", "ZUVO band karo"},
}};

OrbMenu::OrbMenu() : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    setObjectName(QStringLiteral("orbmenu"));
    setStyleSheet(QStringLiteral("QLabel{background:transparent;}"));
    const Kit& k = kit();
    _flags = {{QStringLiteral("mic"), true},
              {QStringLiteral("guardian"), false},
              {QStringLiteral("screenshare"), false},
              {QStringLiteral("camera"), false}};
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setSpacing(6);
    auto* head = new QHBoxLayout;
    _title = new QLabel(QStringLiteral("ZUVO"));
    _title->setStyleSheet(QStringLiteral("color:#fff;") + k.F(800, 16));
    head->addWidget(_title);
    head->addStretch(1);
    _state = new QLabel(QStringLiteral("Ready"));
    _state->setStyleSheet(QStringLiteral("color:") + k.T(QStringLiteral("green")) + QStringLiteral(";") + k.F(600, 12));
    head->addWidget(_state);
    lay->addLayout(head);
    for (const Item& item : ITEMS) {
        const QString key = QLatin1String(item.key);
        QPushButton* b = k.pill(QString::fromUtf8(item.label), QLatin1String(item.icon), QStringLiteral("ghost"), 38);
        connect(b, &QPushButton::clicked, this, [this, key]() { _pick(key); });
        b->setMinimumWidth(220);
        _btns.emplace_back(key, b);
        lay->addWidget(b);
    }
    _hint = new QLabel(QStringLiteral("Orb par double-click: ZUVO kholo · drag: kahin bhi rakho"));
    _hint->setStyleSheet(QStringLiteral("color:") + k.T(QStringLiteral("muted")) + QStringLiteral(";") + k.F(400, 10));
    _hint->setWordWrap(true);
    lay->addWidget(_hint);
    _refresh();
}

bool OrbMenu::flag(const QString& key) const {
    for (const auto& [name, on] : _flags)
        if (name == key) return on;
    return false;
}

QPushButton* OrbMenu::button(const QString& key) const {
    for (const auto& [name, b] : _btns)
        if (name == key) return b;
    return nullptr;
}

void OrbMenu::_refresh() {
    const Kit& k = kit();
    const QString extra = QStringLiteral("padding:0 16px;text-align:left;");
    for (const Item& item : ITEMS) {
        const QString key = QLatin1String(item.key);
        QPushButton* b = button(key);
        auto it = std::find_if(_flags.begin(), _flags.end(), [&](const auto& f) { return f.first == key; });
        QString kind;
        int weight = 600;
        if (it != _flags.end()) {
            const bool on = it->second;
            b->setText(QStringLiteral("  ") + QString::fromUtf8(item.label) + QStringLiteral(": ") +
                       (on ? QStringLiteral("ON") : QStringLiteral("OFF")));
            kind = on ? QStringLiteral("active") : QStringLiteral("ghost");
            weight = on ? 600 : 500;
        } else if (key == QLatin1String("quit")) {
            kind = QStringLiteral("danger");
        } else if (key == QLatin1String("open")) {
            kind = QStringLiteral("primary");
        } else {
            kind = QStringLiteral("ghost");
            weight = 500;
        }
        restyle(b, k.css3d(QStringLiteral("QPushButton"), kind, 14, k.F(weight, 13), QString(), extra));
    }
}

void OrbMenu::set_flags(const zuvo::Json& flags) {
    if (flags.is_object())
        for (auto& [name, on] : _flags) {
            const auto it = flags.find(zuvo::u8(name));
            if (it != flags.end()) on = zuvo::truthy(*it);
        }
    _refresh();
}

void OrbMenu::set_state_text(const QString& text, const QString& color) {
    _state->setText(text);
    const QString c = color.isEmpty() ? kit().T(QStringLiteral("green")) : color;
    restyle(_state, QStringLiteral("color:") + c + QStringLiteral(";") + kit().F(600, 12));
}

void OrbMenu::_pick(const QString& key) {
    hide();
    emit action(key);
}

void OrbMenu::show_near(const QRect& orb_rect, const QRect& screen_geo) {
    adjustSize();
    const int w = sizeHint().width(), h = sizeHint().height();
    int x = orb_rect.center().x() - w / 2;
    int y = orb_rect.center().y() > screen_geo.center().y() ? orb_rect.top() - h - 8 : orb_rect.bottom() + 8;
    x = std::max(std::min(x, screen_geo.right() - w - 8), screen_geo.left() + 8);
    y = std::max(std::min(y, screen_geo.bottom() - h - 8), screen_geo.top() + 8);
    move(x, y);
    show();
}

void OrbMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor(255, 46, 67, 140));
    pen.setWidthF(1.4);
    p.setPen(pen);
    p.setBrush(QColor(14, 12, 17, 248));
    p.drawRoundedRect(QRectF(rect()).adjusted(1.0, 1.0, -1.0, -1.0), 18, 18);
}

}  // namespace bobbinet
#include "bobbinet/moc_orb_menu.cpp"
