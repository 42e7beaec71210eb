#include "fennick/mic_select_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "zuvo/audio.h"
#include "zuvo/log.h"
#include "zuvo/text.h"

namespace fennick {

MicSelectDialog::MicSelectDialog(QWidget* parent, std::optional<int> mic_device, std::optional<int> spk_device,
                                 int silence_rms, double mic_gain)
    : QDialog(parent), mic_device_(mic_device), spk_device_(spk_device), silence_rms_(silence_rms), mic_gain_(mic_gain) {
    setWindowTitle(QStringLiteral("Select Audio Devices"));
    setFixedWidth(420);
    setStyleSheet(QStringLiteral(
        "QDialog{background:#040810;color:#CCDDEE;border:1px solid rgba(0,80,160,0.3);}"
        "QLabel{color:#88AABB;font-weight:bold;margin-top:10px;}"
        "QComboBox{background:#061224;border:1px solid rgba(0,100,200,0.3);color:#FFFFFF;"
        "padding:5px;border-radius:5px;min-height:24px;}"
        "QPushButton{background:#0A2440;border:1px solid #1A4470;color:#CCDDEE;"
        "padding:6px 15px;border-radius:4px;min-width:80px;}"
        "QPushButton:hover{background:#12365C;border-color:#2466AA;}"));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 20, 20, 20);
    lay->setSpacing(10);

    info_ = new QLabel(QStringLiteral("Mic Sensitivity: RMS threshold = ") + QString::number(silence_rms_) +
                       QStringLiteral("\nGain = ") + zuvo::qs(zuvo::py_float(mic_gain_)) +
                       QStringLiteral("x amplification"));
    info_->setStyleSheet(QStringLiteral(
        "color:#44FF88;font-size:10px;background:rgba(0,40,0,0.3);padding:8px;border-radius:4px;"));
    info_->setWordWrap(true);
    lay->addWidget(info_);

    lay->addWidget(new QLabel(QStringLiteral("🎤 Microphone Input:")));
    mic_combo = new QComboBox;
    lay->addWidget(mic_combo);
    lay->addWidget(new QLabel(QStringLiteral("🔊 Speaker Output:")));
    spk_combo = new QComboBox;
    lay->addWidget(spk_combo);

    problem_ = new QLabel;
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color:#FF6666;font-size:10px;font-weight:normal;"));
    problem_->hide();
    lay->addWidget(problem_);

    _populate();

    lay->addSpacing(15);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    confirm_ = new QPushButton(QStringLiteral("Confirm"));
    row->addWidget(cancel);
    row->addWidget(confirm_);
    lay->addLayout(row);
    connect(confirm_, &QPushButton::clicked, this, &MicSelectDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Two device indexes are needed: without both lists there is nothing to confirm.
    const bool complete = mic_combo->count() > 0 && spk_combo->count() > 0;
    confirm_->setEnabled(complete);
    if (!complete && problem_->isHidden()) {
        problem_->setText(mic_combo->count() == 0 ? QStringLiteral("⚠ Koi microphone nahi mila.")
                                                  : QStringLiteral("⚠ Koi speaker nahi mila."));
        problem_->show();
    }
}

void MicSelectDialog::_populate() {
    std::vector<zuvo::platform::AudioDevice> devices;
    std::optional<int> def_in, def_out;
    try {
        auto backend = zuvo::platform::audio_backend();
        devices = backend->devices();
        def_in = backend->default_input();
        def_out = backend->default_output();
    } catch (const std::exception& e) {
        const QString why = zuvo::scrub_secrets(QString::fromUtf8(e.what()));
        zuvo::log_line(QStringLiteral("[Audio]"), QStringLiteral("device list failed: ") + why);
        problem_->setText(QStringLiteral("⚠ Audio devices nahi mil paaye: ") + why);
        problem_->show();
        return;
    }
    const std::optional<int> want_in = mic_device_ ? mic_device_ : def_in;
    const std::optional<int> want_out = spk_device_ ? spk_device_ : def_out;
    for (const auto& d : devices) {
        const QString text = QStringLiteral("[%1] ").arg(d.index) + zuvo::qs(d.name);
        if (d.max_input_channels > 0) {
            mic_combo->addItem(text, d.index);
            if (want_in && *want_in == d.index) mic_combo->setCurrentIndex(mic_combo->count() - 1);
        }
        if (d.max_output_channels > 0) {
            spk_combo->addItem(text, d.index);
            if (want_out && *want_out == d.index) spk_combo->setCurrentIndex(spk_combo->count() - 1);
        }
    }
}

void MicSelectDialog::accept() {
    if (mic_combo->count() == 0 || spk_combo->count() == 0) return;
    emit sig_devices_set(mic_combo->currentData().toInt(), spk_combo->currentData().toInt());
    QDialog::accept();
}

}  // namespace fennick
#include "fennick/moc_mic_select_dialog.cpp"
