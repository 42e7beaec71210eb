#pragma once
// Text-to-speech voices and the system beep. On Linux speech goes through espeak-ng and a
// beep is a sox tone played on the default sound device; both block the calling thread.
#include <QString>
#include <mutex>
#include <vector>

namespace zuvo::platform {

struct Voice {
    QString id;
    QString name;
};

class SpeechSystem {
public:
    virtual ~SpeechSystem() = default;
    // Installed voices in the engine's order; throws std::runtime_error when no engine is there.
    virtual std::vector<Voice> voices() = 0;
    // Speaks `text` and returns when it has been said; `voice_id` empty: the engine's default,
    // `rate` in words per minute, `volume` 0 to 1. Throws std::runtime_error on failure.
    virtual void speak(const QString& text, const QString& voice_id, int rate, double volume) = 0;
    // Plays a tone of `hz` for `ms` milliseconds and returns when it is over; false on failure.
    virtual bool beep(int hz, int ms) = 0;
};

SpeechSystem& speech();
void set_speech(SpeechSystem* system);  // nullptr restores the system one

}  // namespace zuvo::platform
