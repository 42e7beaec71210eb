#include "audio/devices.h"

#include <cstdio>

#include "zuvo/log.h"
#include "zuvo/text.h"

namespace ovix {

using zuvo::platform::AudioBackend;

namespace {

const char* const PREFERRED[] = {"headset", "headphone", "earphone", "microphone", "usb", "webcam", "external"};
const char* const EXCLUDED[] = {"stereo mix", "what u hear", "virtual", "loopback", "speaker", "monitor", "output"};

QString device_line(int index, const std::string& name, bool is_default) {
    QString line = QStringLiteral("  [%1] ").arg(index, 2) + zuvo::qs(name);
    if (is_default) line += QStringLiteral(" ← DEFAULT");
    return line;
}

}  // namespace

std::optional<int> _get_best_mic_device(AudioBackend& backend) {
    const auto devices = backend.devices();
    std::optional<int> best;
    std::string best_name;
    int best_score = -1;
    for (const auto& d : devices) {
        if (d.max_input_channels < 1) continue;
        const QString name = zuvo::qs(d.name).toLower();
        bool excluded = false;
        for (const char* word : EXCLUDED) excluded = excluded || name.contains(QLatin1String(word));
        if (excluded) continue;
        int score = 0;
        for (const char* word : PREFERRED)
            if (name.contains(QLatin1String(word))) score += 2;
        const double rate = d.default_sample_rate;
        if (rate == 16000.0 || rate == 44100.0 || rate == 48000.0) score += 1;
        if (score > best_score) {
            best_score = score;
            best = d.index;
            best_name = d.name;
        }
    }
    if (best)
        zuvo::log_line(QStringLiteral("[MIC]"),
                       QStringLiteral("Auto-selected: [%1] ").arg(*best) + zuvo::qs(best_name));
    return best;
}

QStringList audio_device_lines(AudioBackend& backend) {
    QStringList lines;
    lines << QString() << QStringLiteral("=== MICROPHONES ===");
    {
        const auto devices = backend.devices();
        const auto def = backend.default_input();
        for (const auto& d : devices)
            if (d.max_input_channels > 0) lines << device_line(d.index, d.name, def && *def == d.index);
    }
    lines << QString() << QStringLiteral("=== SPEAKERS ===");
    {
        const auto devices = backend.devices();
        const auto def = backend.default_output();
        for (const auto& d : devices)
            if (d.max_output_channels > 0) lines << device_line(d.index, d.name, def && *def == d.index);
    }
    return lines;
}

void list_audio_devices(AudioBackend& backend) {
    for (const QString& line : audio_device_lines(backend)) {
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

void list_audio_devices() { list_audio_devices(*zuvo::platform::audio_backend()); }

}  // namespace ovix
