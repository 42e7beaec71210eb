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

    QLabel* info_label() const { return info_; }
    // Why the lists are empty or incomplete; hidden when all is well.
    QLabel* problem_label() const { return problem_; }
    QPushButton* confirm_button() const { return confirm_; }

signals:
    void sig_devices_set(int mic, int spk);

private:
    void _populate();

    std::optional<int> mic_device_;
    std::optional<int> spk_device_;
    int silence_rms_;
    double mic_gain_;
    QLabel* info_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace fennick
