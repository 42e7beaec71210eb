#pragma once
// The navigation column: brand, thirteen page buttons and the website builder's status line.
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <optional>
#include <vector>

namespace skelda {

struct NavItem {
    QString key, icon, label;
};
extern const std::vector<NavItem> NAV_ITEMS;

class NavButton : public QPushButton {
    Q_OBJECT
public:
    NavButton(const QString& key, const QString& icon_name, const QString& text, bool on = false,
              QWidget* parent = nullptr);
    void set_active(bool on);

    QString key;
    QString _icon;
    bool _on = false;  // the look last given
};

class Sidebar : public QFrame {
    Q_OBJECT
public:
    // Made inside `parent` when given, so that it is styled once, where it is shown.
    explicit Sidebar(bool has_hexaloom = false, QWidget* parent = nullptr);

    void set_active(const QString& key);
    void update_hexaloom_status(bool building, const QString& msg = QString());
    // Accepted and ignored.
    void update_screenshare_status(bool active);
    void update_camera_status(bool active);
    void update_mic_level(double rms);
    void update_camera_frame(const QImage& img);

    NavButton* button(const QString& key) const;

    std::vector<std::pair<QString, NavButton*>> _btns;
    std::optional<QString> _active_key;
    QLabel* _status_sub = nullptr;
    QLabel* _logo = nullptr;
    QScrollArea* _list = nullptr;

signals:
    void sig_nav(const QString& key);
    void sig_tool_clicked(const QString& name);
};

}  // namespace skelda
