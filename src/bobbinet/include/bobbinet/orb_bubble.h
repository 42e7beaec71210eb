#pragma once
// The orb's speech bubble: a click-through dark panel with wrapped text that hides itself after
// the given time. The orb places, shows and raises it.
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace bobbinet {

class OrbBubble : public QWidget {
    Q_OBJECT
public:
    OrbBubble();
    // Text and look ("warn", or anything else for the ordinary look), fitted size, and the hide
    // timer (re)started for `ms`. Does not show the bubble.
    void show_text(const QString& text, const QString& kind, int ms);

    QString _kind = QStringLiteral("info");
    QLabel* _lbl;
    QTimer* _timer;
    bool _excluded = false;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

}  // namespace bobbinet
