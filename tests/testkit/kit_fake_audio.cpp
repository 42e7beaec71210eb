#include "zuvo_test/fake_audio.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace zuvo::test {

using platform::AudioDevice;
using platform::AudioError;

namespace {

double steady_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
uint16_t le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(u[0] | u[1] << 8);
}

bool run_tool(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty()) return false;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

Wav read_wav(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open WAV file");
    const QByteArray all = f.readAll();
    const char* d = all.constData();
    const int n = all.size();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        throw std::runtime_error("not a WAV file");
    Wav wav;
    bool have_fmt = false;
    int pos = 12;
    while (pos + 8 <= n) {
        const uint32_t size = le32(d + pos + 4);
        const char* body = d + pos + 8;
        const int avail = n - (pos + 8);
        if (std::memcmp(d + pos, "fmt ", 4) == 0 && avail >= 16) {
            const uint16_t format = le16(body);
            const uint16_t channels = le16(body + 2);
            const uint16_t bits = le16(body + 14);
            if ((format != 1 && format != 0xFFFE) || channels != 1 || bits != 16)
                throw std::runtime_error("WAV file is not mono 16-bit PCM");
            wav.rate = int(le32(body + 4));
            have_fmt = true;
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            if (!have_fmt) throw std::runtime_error("WAV data before its format");
            const int bytes = int(std::min<int64_t>(size, avail)) & ~1;
            wav.samples.resize(size_t(bytes / 2));
            for (int i = 0; i < bytes / 2; ++i) wav.samples[size_t(i)] = int16_t(le16(body + 2 * i));
            return wav;
        }
        pos += 8 + int(size) + int(size & 1);
    }
    throw std::runtime_error("WAV file without data");
}

bool make_speech_wav(const QString& text, const QString& path, int rate) {
    const QString raw = path + QStringLiteral(".espeak.wav");
    if (!run_tool(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), raw, text})) return false;
    const bool ok = run_tool(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QString::number(rate),
                                                     QStringLiteral("-c"), QStringLiteral("1"),
                                                     QStringLiteral("-b"), QStringLiteral("16"), path});
    QFile::remove(raw);
    return ok && QFileInfo(path).size() > 44;
}

// ---- streams ----

class FakeInputStream : public platform::AudioInput {
public:
    FakeInputStream(FakeAudio* fake, int device, FakeAudio::Input input)
        : fake_(fake), device_(device), input_(std::move(input)) {}
    ~FakeInputStream() override {
        std::lock_guard<std::mutex> lock(fake_->m_);
        --fake_->open_in_;
        fake_->event("close_in " + std::to_string(device_));
    }
    void start() override {
        std::lock_guard<std::mutex> lock(fake_->m_);
        fake_->event("start_in " + std::to_string(device_));
    }
    void read(int16_t* out, int frames) override {
        {
            std::lock_guard<std::mutex> lock(fake_->m_);
            ++fake_->input_reads_;
            if (fake_->unplugged_[size_t(device_)]) throw AudioError("Device unavailable");
        }
        if (input_.fail_reads_after >= 0 && reads_ >= input_.fail_reads_after) throw AudioError(input_.read_error);
        ++reads_;
        const size_t total = input_.samples.size();
        const bool from_source = pos_ < total;
        for (int i = 0; i < frames; ++i) out[i] = pos_ < total ? input_.samples[pos_++] : int16_t(0);
        const double wait = from_source ? input_.frame_period : input_.idle_period;
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    void stop() override {
        std::lock_guard<std::mutex> lock(fake_->m_);
        fake_->event("stop_in " + std::to_string(device_));
    }

private:
    FakeAudio* fake_;
    int device_;
    FakeAudio::Input input_;
    size_t pos_ = 0;
    int reads_ = 0;
};

class FakeOutputStream : public platform::AudioOutput {
public:
    FakeOutputStream(FakeAudio* fake, int stream, int rate) : fake_(fake), stream_(stream), rate_(rate) {}
    ~FakeOutputStream() override {
        std::lock_guard<std::mutex> lock(fake_->m_);
        --fake_->open_out_;
        fake_->event("close_out");
        fake_->cv_.notify_all();
    }
    void start() override {
        std::lock_guard<std::mutex> lock(fake_->m_);
        fake_->event("start_out");
    }
    void write(const float* samples, int frames) override {
        double pacing = 0.0;
        {
            std::unique_lock<std::mutex> lock(fake_->m_);
            fake_->cv_.wait(lock, [&] { return !fake_->block_writes_ || stopped_; });
            if (fake_->fail_every_write_) throw AudioError("Output device lost");
            if (fake_->fail_write_countdown_ > 0 && --fake_->fail_write_countdown_ == 0)
                throw AudioError("Output device lost");
            FakeAudio::Written w;
            w.t = steady_now();
            w.stream = stream_;
            w.samples.assign(samples, samples + frames);
            fake_->writes_.push_back(std::move(w));
            pacing = fake_->write_pacing_;
            fake_->cv_.notify_all();
        }
        if (pacing > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pacing * frames / rate_));
    }
    void stop() override {
        std::lock_guard<std::mutex> lock(fake_->m_);
        stopped_ = true;
        fake_->event("stop_out");
        fake_->cv_.notify_all();
    }

private:
    FakeAudio* fake_;
    int stream_;
    int rate_;
    bool stopped_ = false;
};

// ---- scripting ----

int FakeAudio::add_device(const std::string& name, int inputs, int outputs, double rate) {
    std::lock_guard<std::mutex> lock(m_);
    AudioDevice d;
    d.index = int(devices_.size());
    d.name = name;
    d.max_input_channels = inputs;
    d.max_output_channels = outputs;
    d.default_sample_rate = rate;
    devices_.push_back(d);
    inputs_.emplace_back();
    unplugged_.push_back(false);
    changed_since_init_ = true;
    return d.index;
}

void FakeAudio::set_input(int device, Input input) {
    std::lock_guard<std::mutex> lock(m_);
    inputs_.at(size_t(device)) = std::move(input);
}

void FakeAudio::set_wav_input(int device, const QString& wav_path) {
    const Wav wav = read_wav(wav_path);
    std::lock_guard<std::mutex> lock(m_);
    Input& in = inputs_.at(size_t(device));
    in.samples = wav.samples;
    in.rate = wav.rate;
}

void FakeAudio::set_default_input(std::optional<int> d) { std::lock_guard<std::mutex> l(m_); default_in_ = d; }
void FakeAudio::set_default_output(std::optional<int> d) { std::lock_guard<std::mutex> l(m_); default_out_ = d; }
void FakeAudio::unplug(int device) {
    std::lock_guard<std::mutex> l(m_);
    unplugged_.at(size_t(device)) = true;
    changed_since_init_ = true;
}
void FakeAudio::watch_devices(bool on) { std::lock_guard<std::mutex> l(m_); watch_ = on; }
void FakeAudio::fail_device_queries(bool on) { std::lock_guard<std::mutex> l(m_); fail_queries_ = on; }
void FakeAudio::fail_output_opens(int n) { std::lock_guard<std::mutex> l(m_); fail_output_opens_ = n; }
void FakeAudio::fail_write(int n) { std::lock_guard<std::mutex> l(m_); fail_write_countdown_ = n; }
void FakeAudio::fail_every_write(bool on) { std::lock_guard<std::mutex> l(m_); fail_every_write_ = on; }
void FakeAudio::set_write_pacing(double factor) { std::lock_guard<std::mutex> l(m_); write_pacing_ = factor; }

void FakeAudio::block_writes(bool on) {
    std::lock_guard<std::mutex> l(m_);
    block_writes_ = on;
    cv_.notify_all();
}

std::vector<FakeAudio::Written> FakeAudio::writes() const { std::lock_guard<std::mutex> l(m_); return writes_; }
size_t FakeAudio::write_count() const { std::lock_guard<std::mutex> l(m_); return writes_.size(); }
std::vector<std::string> FakeAudio::events() const { std::lock_guard<std::mutex> l(m_); return events_; }
int FakeAudio::inits() const { std::lock_guard<std::mutex> l(m_); return inits_; }
int FakeAudio::terminates() const { std::lock_guard<std::mutex> l(m_); return terminates_; }
int FakeAudio::unsafe_terminates() const { std::lock_guard<std::mutex> l(m_); return unsafe_terminates_; }
int FakeAudio::open_outputs() const { std::lock_guard<std::mutex> l(m_); return open_out_; }
int FakeAudio::open_inputs() const { std::lock_guard<std::mutex> l(m_); return open_in_; }
int FakeAudio::input_reads() const { std::lock_guard<std::mutex> l(m_); return input_reads_; }

std::vector<float> FakeAudio::played() const {
    std::lock_guard<std::mutex> l(m_);
    std::vector<float> all;
    for (const auto& w : writes_) all.insert(all.end(), w.samples.begin(), w.samples.end());
    return all;
}

bool FakeAudio::wait_writes(size_t n, int timeout_ms) const {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return writes_.size() >= n; });
}

bool FakeAudio::wait_event(const std::string& e, int timeout_ms) const {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] {
        for (const auto& x : events_)
            if (x == e) return true;
        return false;
    });
}

void FakeAudio::event(const std::string& e) {
    events_.push_back(e);
    cv_.notify_all();
}

// ---- library hooks (called under the backend's lock) ----

void FakeAudio::lib_initialize() {
    std::lock_guard<std::mutex> l(m_);
    ++inits_;
    up_ = true;
    changed_since_init_ = false;
    event("init");
}

bool FakeAudio::lib_devices_may_have_changed() {
    std::lock_guard<std::mutex> l(m_);
    return !watch_ || changed_since_init_;
}

void FakeAudio::lib_terminate() {
    std::lock_guard<std::mutex> l(m_);
    ++terminates_;
    if (open_in_ > 0 || open_out_ > 0) ++unsafe_terminates_;
    up_ = false;
    event("terminate");
}

std::vector<AudioDevice> FakeAudio::lib_devices() {
    std::lock_guard<std::mutex> l(m_);
    if (fail_queries_) throw AudioError("Device query failed");
    return devices_;
}

std::optional<int> FakeAudio::lib_default_input() {
    std::lock_guard<std::mutex> l(m_);
    if (fail_queries_) throw AudioError("Device query failed");
    return default_in_;
}

std::optional<int> FakeAudio::lib_default_output() {
    std::lock_guard<std::mutex> l(m_);
    if (fail_queries_) throw AudioError("Device query failed");
    return default_out_;
}

std::unique_ptr<platform::AudioInput> FakeAudio::lib_open_input(int device, int rate, int frames_per_buffer) {
    std::lock_guard<std::mutex> l(m_);
    if (!up_) throw AudioError("PortAudio not initialized");
    if (device < 0 || size_t(device) >= devices_.size()) throw AudioError("Invalid device");
    const Input& in = inputs_[size_t(device)];
    if (devices_[size_t(device)].max_input_channels < 1) throw AudioError("Invalid number of channels");
    if (in.refuse_open || unplugged_[size_t(device)]) throw AudioError("Device unavailable");
    if (rate != in.rate) throw AudioError("Invalid sample rate");
    if (frames_per_buffer <= 0) throw AudioError("Invalid buffer size");
    ++open_in_;
    event("open_in " + std::to_string(device));
    return std::make_unique<FakeInputStream>(this, device, in);
}

std::unique_ptr<platform::AudioOutput> FakeAudio::lib_open_output(std::optional<int> device, int rate,
                                                                  int frames_per_buffer) {
    std::lock_guard<std::mutex> l(m_);
    if (!up_) throw AudioError("PortAudio not initialized");
    const std::optional<int> index = device ? device : default_out_;
    if (!index || *index < 0 || size_t(*index) >= devices_.size() ||
        devices_[size_t(*index)].max_output_channels < 1)
        throw AudioError("Invalid device");
    if (fail_output_opens_ > 0) {
        --fail_output_opens_;
        event("open_out_failed");
        throw AudioError("Device unavailable");
    }
    ++open_out_;
    ++out_streams_;
    event("open_out " + std::to_string(*index) + " " + std::to_string(rate) + " " +
          std::to_string(frames_per_buffer));
    return std::make_unique<FakeOutputStream>(this, out_streams_, rate);
}

}  // namespace zuvo::test
