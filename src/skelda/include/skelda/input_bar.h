#pragma once
// The message bar: microphone, text field, attach, camera and send.
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

namespace skelda {

class InputBar : public QFrame {
    Q_OBJECT
public:
    explicit InputBar(QWidget* parent = nullptr);
    // Shows the microphone as on or off; emits nothing.
    void set_mic_on(bool on);
    void _send();

    QPushButton* mic = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* send = nullptr;
    bool _mic_on = true;  // the look last given

signals:
    void sig_send(const QString& text);
    void sig_mic();
    void sig_attach();
    void sig_image();
};

}  // namespace skelda
