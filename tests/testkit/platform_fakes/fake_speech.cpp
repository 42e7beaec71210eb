#include "zuvo_test/fake_speech.h"

#include <stdexcept>

namespace zuvo::platform {

std::vector<Voice> FakeSpeech::voices() {
    if (speak_fails) throw std::runtime_error("no voice engine");
    return installed;
}

void FakeSpeech::speak(const QString& text, const QString& voice_id, int rate, double volume) {
    if (speak_fails) throw std::runtime_error("no voice engine");
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(Call{QStringLiteral("speak"), text, voice_id, rate, volume, 0, 0});
}

bool FakeSpeech::beep(int hz, int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(Call{QStringLiteral("beep"), QString(), QString(), 0, 0, hz, ms});
    return !beep_fails;
}

std::vector<FakeSpeech::Call> FakeSpeech::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<QString> FakeSpeech::spoken() const {
    std::vector<QString> out;
    for (const Call& c : calls())
        if (c.op == QLatin1String("speak")) out.push_back(c.text);
    return out;
}

std::vector<std::pair<int, int>> FakeSpeech::beeps() const {
    std::vector<std::pair<int, int>> out;
    for (const Call& c : calls())
        if (c.op == QLatin1String("beep")) out.emplace_back(c.hz, c.ms);
    return out;
}

void FakeSpeech::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

}  // namespace zuvo::platform
