#pragma once
// The orb's popup menu: title and state line, seven action rows (four of them on/off), a hint.
// A picked row closes the menu and is reported through action(key).
#include <QFrame>
#include <QRect>
#include <QString>
#include <array>
#include <utility>
#include <vector>

#include "zuvo/json.h"

class QLabel;
class QPushButton;

namespace bobbinet {

class OrbMenu : public QFrame {
    Q_OBJECT
public:
    struct Item {
        const char* key;
        const char* icon;
        const char* label;
    };
    // The rows in display order.
    static const std::array<Item, 7> ITEMS;

    OrbMenu();
    // Takes the named flags "mic", "guardian", "screenshare", "camera" as truth values; other
    // names are ignored. Refreshes the rows in any case.
    void set_flags(const zuvo::Json& flags);
    // The state line; an empty colour means the palette's green.
    void set_state_text(const QString& text, const QString& color = QString());
    // Above the orb when it sits in the lower half of the area, else below; at least 8 px inside
    // every edge of the area.
    void show_near(const QRect& orb_rect, const QRect& screen_geo);
    void _refresh();
    void _pick(const QString& key);

    bool flag(const QString& key) const;
    QPushButton* button(const QString& key) const;

    std::vector<std::pair<QString, bool>> _flags;
    std::vector<std::pair<QString, QPushButton*>> _btns;
    QLabel* _title;
    QLabel* _state;
    QLabel* _hint;

signals:
    void action(const QString& key);

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace bobbinet
