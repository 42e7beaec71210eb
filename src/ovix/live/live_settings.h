#pragma once
// Session settings of the main module: fixed audio and timing values, the live-model and voice
// tables, and the few process-wide values the main window changes while the program runs.
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace ovix {

// One value replaced whole and read whole from any thread.
template <typename T>
class Shared {
public:
    explicit Shared(T v = T()) : value_(std::move(v)) {}
    T get() const { std::lock_guard<std::mutex> l(m_); return value_; }
    void set(T v) { std::lock_guard<std::mutex> l(m_); value_ = std::move(v); }
    operator T() const { return get(); }
    Shared& operator=(T v) { set(std::move(v)); return *this; }

private:
    mutable std::mutex m_;
    T value_;
};

constexpr int MIC_RATE = 16000;
constexpr int SPK_RATE = 24000;
constexpr int FRAMES = MIC_RATE * 20 / 1000;
extern std::atomic<int> SILENCE_RMS;
constexpr int SILENCE_FRAMES = 16;
extern std::atomic<double> MIC_GAIN;
constexpr int AUDIO_BUF_MS = 40;
extern Shared<std::optional<int>> MIC_DEVICE;
extern Shared<std::optional<int>> SPK_DEVICE;

struct VoiceOption { const char* key; const char* voice; };
extern const std::vector<VoiceOption> VOICE_OPTIONS;
// The prebuilt voice for a voice key; empty when the key is unknown.
QString voice_for(const QString& key);
extern Shared<QString> CURRENT_VOICE;

struct LiveModel { QString key, label, model_id, api_version; };
// In menu order; the first row is the default.
extern const std::vector<LiveModel> LIVE_MODELS;
extern const char* const DEFAULT_LIVE_MODEL;  // "3.1"
// The row for a key, or nullptr.
const LiveModel* live_model(const QString& key);
extern Shared<QString> LIVE_MODEL_KEY;

extern const QStringList WAKE_WORDS;

}  // namespace ovix
