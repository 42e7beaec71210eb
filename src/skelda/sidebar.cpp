#include "skelda/sidebar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "skelda/icons.h"
#include "skelda/style.h"
#include "skelda/theme.h"
#include "zuvo/text.h"

namespace skelda {

const std::vector<NavItem> NAV_ITEMS = {
    {"home", "home", "Home"},
    {"chat", "chat", "Chat"},
    {"voice", "mic", "Voice Mode"},
    {"pc", "monitor", "PC Control"},
    {"apps", "grid", "Apps & Tools"},
    {"automation", "automation", "Automation"},
    {"files", "file", "Files & Documents"},
    {"media", "image", "Media"},
    {"web", "globe", "Web & Search"},
    {"studio", "code", "Website Studio"},
    {"monitor", "user", "System Monitor"},
    {"settings", "gear", "Settings"},
    {"about", "sparkle", "About"},
};

NavButton::NavButton(const QString& key_, const QString& icon_name, const QString& text, bool on, QWidget* parent)
    : QPushButton(QStringLiteral("  ") + QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent),
      key(key_),
      _icon(icon_name) {
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(46);
    setIconSize(QSize(22, 22));
    setFocusPolicy(Qt::TabFocus);
    set_active(on);
}

void NavButton::set_active(bool on) {
    _on = on;
    setIcon(svg_icon(_icon, on ? QStringLiteral("#FFFFFF") : QStringLiteral("#C9C6CF"), 22));
    setStyleSheet(css3d(QStringLiteral("QPushButton"), on ? QStringLiteral("active") : QStringLiteral("ghost"), 12,
                        F(on ? 600 : 500, 15), on ? QStringLiteral("#FFFFFF") : QStringLiteral("#E6E4EA"),
                        QStringLiteral("text-align:left;padding-left:16px;")));
    if (!graphicsEffect()) lift(this, 12, 4, 160);
}

Sidebar::Sidebar(bool, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(300);
    setStyleSheet(QStringLiteral("#sidebar{background:") + T.bg_side + QStringLiteral(";border-right:1px solid ") +
                  T.line + QStringLiteral(";}"));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 16);
    col->setSpacing(6);

    // The brand row goes into its place before its parts, which are made in the bar.
    auto* brand = new QHBoxLayout;
    col->addLayout(brand);
    brand->setContentsMargins(6, 0, 0, 10);
    brand->setSpacing(12);
    _logo = new QLabel(this);
    const QPixmap logo = scaled_picture(logo_file(), 54);
    if (!logo.isNull()) _logo->setPixmap(logo);
    brand->addWidget(_logo);
    auto* names = new QVBoxLayout;
    brand->addLayout(names);
    names->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("<span style=\"color:#FFFFFF\">ZUVO</span> <span style=\"color:") + T.red +
                                 QStringLiteral("\">AI</span>"),
                             this);
    title->setTextFormat(Qt::RichText);
    title->setStyleSheet(F(800, 34) + QStringLiteral(";letter-spacing:1px;"));
    auto* tag = new QLabel(QStringLiteral("Your Personal AI Assistant"), this);
    tag->setStyleSheet(QStringLiteral("color:") + T.muted + QStringLiteral(";") + F(400, 13) + QStringLiteral(";"));
    names->addWidget(title);
    names->addWidget(tag);
    brand->addStretch();

    _list = new QScrollArea;
    _list->setWidgetResizable(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->viewport()->setAutoFillBackground(false);
    _list->setStyleSheet(QStringLiteral(
        "QScrollArea{background:transparent;border:none;}QScrollBar:vertical{width:5px;background:transparent;}"
        "QScrollBar::handle:vertical{background:rgba(255,255,255,0.18);border-radius:2px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"));
    col->addWidget(_list, 1);
    auto* content = new QWidget;
    // In place first: the content goes into the list before its look and the buttons, which are
    // made in it, so each is styled once, where it is shown, not again with each move.
    _list->setWidget(content);
    content->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(0, 2, 0, 12);
    box->setSpacing(14);
    // Home is the page shown first: its button is made in its active look.
    const QString first = QStringLiteral("home");
    for (const NavItem& it : NAV_ITEMS) {
        auto* b = new NavButton(it.key, it.icon, it.label, it.key == first, content);
        _btns.emplace_back(it.key, b);
        const QString k = it.key;
        connect(b, &QPushButton::clicked, this, [this, k] { emit sig_nav(k); });
        box->addWidget(b);
    }
    box->addStretch(1);
    // The list took its content empty; its scroll bar is set for the content as it is now.
    _list->setWidgetResizable(true);

    _status_sub = new QLabel(this);
    _status_sub->setTextFormat(Qt::RichText);
    _status_sub->setStyleSheet(F(500, 14) + QStringLiteral(";"));
    _status_sub->setContentsMargins(8, 6, 0, 0);
    col->addWidget(_status_sub);
    update_hexaloom_status(false);

    if (button(first)) _active_key = first;
}

NavButton* Sidebar::button(const QString& key) const {
    for (const auto& [k, b] : _btns)
        if (k == key) return b;
    return nullptr;
}

void Sidebar::set_active(const QString& key) {
    if (_active_key && *_active_key == key) return;
    const std::optional<QString> prev = _active_key;
    _active_key = key;
    if (prev)
        if (NavButton* b = button(*prev)) b->set_active(false);
    if (NavButton* b = button(key)) b->set_active(true);
}

void Sidebar::update_hexaloom_status(bool building, const QString& msg) {
    const QString colour = building ? T.red : T.green;
    const QString text = building ? QStringLiteral("Building… ") + zuvo::cut_chars(msg, 12) : QStringLiteral("Active");
    _status_sub->setText(QStringLiteral("<span style=\"color:") + colour + QStringLiteral("\">●</span>  <span style=\"color:") +
                         colour + QStringLiteral("\">") + text.toHtmlEscaped() + QStringLiteral("</span>"));
}

void Sidebar::update_screenshare_status(bool) {}
void Sidebar::update_camera_status(bool) {}
void Sidebar::update_mic_level(double) {}
void Sidebar::update_camera_frame(const QImage&) {}

}  // namespace skelda
#include "skelda/moc_sidebar.cpp"
