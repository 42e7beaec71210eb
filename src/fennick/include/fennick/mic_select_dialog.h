#pragma once
// Chooses the microphone and the speaker among the audio backend's devices and reports the
// two device indexes on Confirm. Shows the speech threshold and gain for information only.
#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace fennick {

class MicSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit MicSelectDialog(QWidget* parent = nullptr, std::optional<int> mic_device = std::nullopt,
                             std::optional<int> spk_device = std::nullopt, int silence_rms = 35,
                             double mic_gain = 2.5);

    void accept() override;

    QComboBox* mic_combo = nullptr;
    QComboBox* spk_combo = nullptr;

    QLabel* info_label() const { return _info; }
    // Why the lists are empty or incomplete; hidden when all is well.
    QLabel* problem_label() const { return _problem; }
    QPushButton* confirm_button() const { return _confirm; }

signals:
    void sig_devices_set(int mic, int spk);

private:
    void _populate();

    std::optional<int> _mic_device;
    std::optional<int> _spk_device;
    int _silence_rms;
    double _mic_gain;
    QLabel* _info = nullptr;
    QLabel* _problem = nullptr;
    QPushButton* _confirm = nullptr;
};

}  // namespace fennick
