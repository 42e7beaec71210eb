// Spoken prompts each on a thread of their own, beeps in order on one; no caller waits for a sound.
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "vizmorn/face.h"
#include "zuvo/log.h"
#include "zuvo/speech.h"

namespace vizmorn {

namespace {

class VoiceThread : public QThread {
public:
    explicit VoiceThread(QString text) : text(std::move(text)) {}
    QString text;

protected:
    void run() override {
        try {
            auto& tts = zuvo::platform::speech();
            std::vector<std::pair<QString, QString>> list;
            for (const auto& v : tts.voices()) list.emplace_back(v.id, v.name);
            tts.speak(text, pick_voice(list), 158, 0.95);
        } catch (const std::exception& e) {
            zuvo::log_line(QString(), QStringLiteral("[Voice] ") + QString::fromUtf8(e.what()));
        }
    }
};

std::vector<VoiceThread*>& _vref() {
    static std::vector<VoiceThread*> v;
    return v;
}

void play(int hz, int ms) {
    try {
        zuvo::platform::speech().beep(hz, ms);
    } catch (...) {
        // no beep on this machine: silence
    }
}

}  // namespace

QString pick_voice(const std::vector<std::pair<QString, QString>>& voices) {
    static const char* const keys[] = {"zira", "hazel", "eva", "female", "woman"};
    for (const auto& v : voices) {
        const QString name = v.second.toLower();
        for (const char* k : keys)
            if (name.contains(QLatin1String(k))) return v.first;
    }
    return voices.empty() ? QString() : voices.back().first;
}

void KESMAR_say(const QString& txt) {
    auto* t = new VoiceThread(txt);
    _vref().push_back(t);
    QObject::connect(t, &QThread::finished, QCoreApplication::instance(), [t] {
        auto& v = _vref();
        auto it = std::find(v.begin(), v.end(), t);
        if (it != v.end()) v.erase(it);
        t->deleteLater();
    });
    t->start();
}

int voice_threads_running() { return int(_vref().size()); }

namespace {
// Beeps play one after another in the order asked, on one thread that ends when none are left.
struct BeepQueue {
    std::mutex m;
    std::deque<std::pair<int, int>> queue;
    bool playing = false;
};
BeepQueue& beep_queue() {
    static auto* q = new BeepQueue;  // never destroyed: its thread may outlive exit's statics
    return *q;
}
}  // namespace

void _beep(int f, int ms) {
    const int hz = std::max(std::min(f, 32767), 37);
    BeepQueue& q = beep_queue();
    std::lock_guard<std::mutex> lock(q.m);
    q.queue.emplace_back(hz, ms);
    if (q.playing) return;
    q.playing = true;
    std::thread([&q] {
        std::unique_lock<std::mutex> l(q.m);
        while (!q.queue.empty()) {
            const auto [tone, length] = q.queue.front();
            q.queue.pop_front();
            l.unlock();
            play(tone, length);
            l.lock();
        }
        q.playing = false;
    }).detach();
}

void snd_start() { _beep(880, 120); }
void snd_fail() { _beep(280, 450); }

void snd_ok() {
    std::thread([] {
        try {
            auto& s = zuvo::platform::speech();
            if (!s.beep(1047, 160)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            s.beep(1319, 280);
        } catch (...) {
            // no beep on this machine: silence
        }
    }).detach();
}

struct BeepLoop::State {
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
};

BeepLoop::BeepLoop() : state_(std::make_shared<State>()) {}
BeepLoop::~BeepLoop() { stop(); }

void BeepLoop::start() {
    stop();  // one ticking thread per loop: an earlier one ends on its own state
    state_ = std::make_shared<State>();
    std::shared_ptr<State> s = state_;
    std::thread([s] {
        std::unique_lock<std::mutex> lock(s->m);
        while (!s->stop) {
            lock.unlock();
            _beep(1100, 45);
            lock.lock();
            s->cv.wait_for(lock, std::chrono::milliseconds(380), [&] { return s->stop; });
        }
    }).detach();
}

void BeepLoop::stop() {
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->stop = true;
    }
    state_->cv.notify_all();
}

}  // namespace vizmorn
