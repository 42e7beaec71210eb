#pragma once
// The small mini bar hotkey mode uses when slimrail cannot be loaded: a 220 × 58 pill above other
// windows near the bottom of the primary screen, with a microphone and an open button; dragged
// with the left mouse button.
#include <QPoint>
#include <QWidget>

class QPushButton;

namespace trigmore {

class MiniBar : public QWidget {
    Q_OBJECT
public:
    MiniBar();
    void sync_mic(bool on);

    bool _mic_on = true;
    QPoint _drag_pos;
    bool _dragging = false;
    QPushButton* _mb = nullptr;
    QPushButton* _open = nullptr;

signals:
    void sig_open_full();
    void sig_mic_toggled(bool on);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void _build();
    void _ref();
    void _tog();
    void _place();
};

}  // namespace trigmore
