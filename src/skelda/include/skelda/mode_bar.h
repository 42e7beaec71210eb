#pragma once
// The grid of four listening-mode buttons; the owner shows the mode in force.
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace skelda {

class ModeBar : public QWidget {
    Q_OBJECT
public:
    struct Mode {
        QString key, icon, label;
    };
    static const std::vector<Mode> MODES;

    explicit ModeBar(int columns = 2, int h = 35, bool shadow = true, int fs = 12, int hgap = 7, int vgap = 7,
                     QWidget* parent = nullptr);
    // Restyles every button; emits nothing.
    void set_mode(const QString& mode);
    // The icon colour a button takes.
    static QString icon_colour(const QString& icon, bool chosen);

    struct Btn {
        QString key;
        QString _icon;
        QPushButton* button;
    };
    std::vector<Btn> _btns;
    int _fs = 12;

signals:
    void sig_mode(const QString& key);
};

}  // namespace skelda
