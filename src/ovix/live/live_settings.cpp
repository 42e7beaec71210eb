#include "live/live_settings.h"

namespace ovix {

std::atomic<int> SILENCE_RMS{35};
std::atomic<double> MIC_GAIN{2.5};
Shared<std::optional<int>> MIC_DEVICE;
Shared<std::optional<int>> SPK_DEVICE;

const std::vector<VoiceOption> VOICE_OPTIONS = {{"female", "Aoede"}, {"male", "Charon"}};
Shared<QString> CURRENT_VOICE{QStringLiteral("female")};

QString voice_for(const QString& key) {
    for (const VoiceOption& v : VOICE_OPTIONS)
        if (key == QLatin1String(v.key)) return QString::fromLatin1(v.voice);
    return QString();
}

const std::vector<LiveModel> LIVE_MODELS = {
    {"3.1", "Gemini 3.1 Flash Live (Default)", "gemini-3.1-flash-live-preview", "v1beta"},
    {"native", "2.5 Flash Native Audio", "gemini-2.5-flash-native-audio-latest", "v1alpha"},
    {"native-dec", "2.5 Native Audio (Dec 2025 Preview)", "gemini-2.5-flash-native-audio-preview-12-2025", "v1alpha"},
    {"3.8", "Gemini 3.8 Live (naya)", "gemini-3.8-live", "v1beta"},
};
const char* const DEFAULT_LIVE_MODEL = "3.1";
Shared<QString> LIVE_MODEL_KEY{QStringLiteral("3.1")};

const LiveModel* live_model(const QString& key) {
    for (const LiveModel& m : LIVE_MODELS)
        if (m.key == key) return &m;
    return nullptr;
}

const QStringList WAKE_WORDS = {
    QStringLiteral("zuvo"), QStringLiteral("zoovo"), QStringLiteral("zuvoh"), QStringLiteral("zoova"),
    QStringLiteral("zuuvo"), QStringLiteral("zuvah"), QString::fromUtf8("ज़ुवो"), QString::fromUtf8("ज़ूवो"),
};

}  // namespace ovix
