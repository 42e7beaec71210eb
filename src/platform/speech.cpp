// Speech through espeak-ng and tones through sox, both run as programs; the recording fake.
#include "zuvo/speech.h"

#include <QStringList>
#include <atomic>
#include <stdexcept>

#include "zuvo/program_runner.h"

namespace zuvo::platform {

namespace {

class EspeakSpeech : public SpeechSystem {
public:
    std::vector<Voice> voices() override {
        RunOptions o;
        o.program = QStringLiteral("espeak-ng");
        o.args = QStringList{QStringLiteral("--voices")};
        o.timeout_ms = 10000;
        o.c_locale = true;
        const ProgramOutcome r = program_runner().run(o);
        if (!r.started) throw std::runtime_error("espeak-ng is not installed");
        std::vector<Voice> out;
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i) {  // first line: the column heads
            const QStringList cols = lines[i].simplified().split(QLatin1Char(' '));
            if (cols.size() >= 4) out.push_back(Voice{cols[1], cols[3]});
        }
        return out;
    }
    void speak(const QString& text, const QString& voice_id, int rate, double volume) override {
        RunOptions o;
        o.program = QStringLiteral("espeak-ng");
        if (!voice_id.isEmpty()) o.args << QStringLiteral("-v") << voice_id;
        o.args << QStringLiteral("-s") << QString::number(rate) << QStringLiteral("-a")
               << QString::number(int(volume * 200)) << QStringLiteral("--stdin");
        o.stdin_data = text.toUtf8();
        o.timeout_ms = 60000;
        const ProgramOutcome r = program_runner().run(o);
        if (!r.started) throw std::runtime_error("espeak-ng is not installed");
        if (r.exit_code != 0) throw std::runtime_error(QString::fromUtf8(r.err).trimmed().toStdString());
    }
    bool beep(int hz, int ms) override {
        RunOptions o;
        o.program = QStringLiteral("play");
        o.args = QStringList{QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("synth"),
                  QString::number(ms / 1000.0, 'f', 3), QStringLiteral("sine"), QString::number(hz)};
        o.timeout_ms = ms + 5000;
        const ProgramOutcome r = program_runner().run(o);
        return r.started && r.exit_code == 0;
    }
};

std::atomic<SpeechSystem*> installed_system{nullptr};

}  // namespace

SpeechSystem& speech() {
    static EspeakSpeech system_speech;
    SpeechSystem* s = installed_system.load();
    return s ? *s : system_speech;
}

void set_speech(SpeechSystem* system) { installed_system.store(system); }

}  // namespace zuvo::platform
