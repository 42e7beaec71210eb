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
    : QDialog(parent), _mic_device(mic_device), _spk_device(spk_device), _silence_rms(silence_rms), _mic_gain(mic_gain) {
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

    _info = new QLabel(QStringLiteral("Mic Sensitivity: RMS threshold = ") + QString::number(_silence_rms) +
                       QStringLiteral("\nGain = ") + zuvo::qs(zuvo::py_float(_mic_gain)) +
                       QStringLiteral("x amplification"));
    _info->setStyleSheet(QStringLiteral(
        "color:#44FF88;font-size:10px;background:rgba(0,40,0,0.3);padding:8px;border-radius:4px;"));
    _info->setWordWrap(true);
    lay->addWidget(_info);

    lay->addWidget(new QLabel(QStringLiteral("🎤 Microphone Input:")));
    mic_combo = new QComboBox;
    lay->addWidget(mic_combo);
    lay->addWidget(new QLabel(QStringLiteral("🔊 Speaker Output:")));
    spk_combo = new QComboBox;
    lay->addWidget(spk_combo);

    _problem = new QLabel;
    _problem->setTextFormat(Qt::PlainText);
    _problem->setWordWrap(true);
    _problem->setStyleSheet(QStringLiteral("color:#FF6666;font-size:10px;font-weight:normal;"));
    _problem->hide();
    lay->addWidget(_problem);

    _populate();

    lay->addSpacing(15);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    _confirm = new QPushButton(QStringLiteral("Confirm"));
    row->addWidget(cancel);
    row->addWidget(_confirm);
    lay->addLayout(row);
    connect(_confirm, &QPushButton::clicked, this, &MicSelectDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Two device indexes are needed: without both lists there is nothing to confirm.
    const bool complete = mic_combo->count() > 0 && spk_combo->count() > 0;
    _confirm->setEnabled(complete);
    if (!complete && _problem->isHidden()) {
        _problem->setText(mic_combo->count() == 0 ? QStringLiteral("⚠ Koi microphone nahi mila.")
                                                  : QStringLiteral("⚠ Koi speaker nahi mila."));
        _problem->show();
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
        _problem->setText(QStringLiteral("⚠ Audio devices nahi mil paaye: ") + why);
        _problem->show();
        return;
    }
    const std::optional<int> want_in = _mic_device ? _mic_device : def_in;
    const std::optional<int> want_out = _spk_device ? _spk_device : def_out;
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
