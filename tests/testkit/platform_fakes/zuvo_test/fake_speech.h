#pragma once
#include "zuvo/speech.h"

namespace zuvo::platform {

// Records every call; speaking and beeping return at once (or fail as scripted).
class FakeSpeech : public SpeechSystem {
public:
    struct Call {
        QString op;  // "speak" or "beep"
        QString text;
        QString voice_id;
        int rate = 0;
        double volume = 0;
        int hz = 0;
        int ms = 0;
    };
    std::vector<Voice> voices() override;
    void speak(const QString& text, const QString& voice_id, int rate, double volume) override;
    bool beep(int hz, int ms) override;

    std::vector<Call> calls() const;
    std::vector<QString> spoken() const;  // texts, in order
    std::vector<std::pair<int, int>> beeps() const;
    void clear();

    std::vector<Voice> installed;
    bool speak_fails = false;  // speak() throws "no voice engine"
    bool beep_fails = false;

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace zuvo::platform
