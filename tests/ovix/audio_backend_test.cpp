// The audio backend: one owner of the library's start and shut-down, shared by microphone and
// speaker; and both on this machine's PortAudio, which has no sound card.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QProcess>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#ifdef __linux__
#include <dlfcn.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include "audio/mic_capture.h"
#include "audio/speaker.h"
#include "zuvo_test/child_test.h"
#include "zuvo_test/fake_audio.h"
#include "zuvo_test/log_capture.h"
#include "zuvo_test/maps.h"
#include "zuvo_test/temp_home.h"
#include "zuvo_test/wait.h"

using namespace ovix;
using zuvo::platform::AudioBackend;
using zuvo::platform::AudioError;
using zuvo::test::FakeAudio;

namespace {

class AudioBackendTest : public zuvo::test::HomeTest {
protected:
    std::shared_ptr<FakeAudio> fake = FakeAudio::create();
};

}  // namespace

TEST_F(AudioBackendTest, RescanRestartsTheLibraryOnlyWhenNobodyHoldsIt) {
    const int out = fake->add_device("Speakers", 0, 2);
    fake->add_device("USB Microphone", 1, 0);
    fake->rescan();
    EXPECT_EQ(fake->inits(), 1);
    EXPECT_EQ(fake->terminates(), 0);
    fake->rescan();
    EXPECT_EQ(fake->inits(), 2);
    EXPECT_EQ(fake->terminates(), 1);

    {
        auto speaker = fake->open_output(out, 24000, 960);
        auto mic = fake->open_input(1, 16000, 320);
        EXPECT_EQ(fake->holders(), 2);
        mic.reset();
        fake->rescan();  // the microphone's reopen: the speaker is still open
        EXPECT_EQ(fake->terminates(), 1);
        {
            AudioBackend::Hold hold(fake);
            speaker.reset();
            fake->rescan();
            EXPECT_EQ(fake->terminates(), 1);
        }
        EXPECT_EQ(fake->holders(), 0);
    }
    fake->rescan();
    EXPECT_EQ(fake->terminates(), 2);
    EXPECT_EQ(fake->unsafe_terminates(), 0);

    // A refused open holds nothing.
    EXPECT_THROW(fake->open_input(out, 16000, 320), AudioError);
    EXPECT_EQ(fake->holders(), 0);
}

TEST_F(AudioBackendTest, MicrophoneReopensNeverCloseTheSpeaker) {
    const int spk = fake->add_device("Speakers", 0, 2);
    const int mic_dev = fake->add_device("USB Microphone", 1, 0);
    fake->set_default_output(spk);
    FakeAudio::Input failing;
    failing.fail_reads_after = 2;  // every open fails after two reads: a reopen cycle each time
    fake->set_input(mic_dev, failing);
    fake->set_write_pacing(0.05);

    auto aq = std::make_shared<SpeakerQueue>(SPEAKER_QUEUE_SIZE);
    SpeakerConfig sc;
    sc.wait = 0.01;
    auto speaker = std::make_unique<Speaker>(fake, aq, sc);
    speaker->start();
    ASSERT_TRUE(fake->wait_event("start_out"));

    std::atomic<bool> running{true};
    MicHooks h;
    h.running = [&] { return running.load(); };
    h.mic_on = [] { return true; };
    h.gain = [] { return 2.5; };
    MicTiming t;
    t.reopen_pause = 0.002;
    auto q = std::make_shared<MicQueue>(MIC_QUEUE_SIZE);
    MicCapture mic(fake, q, h, t);
    mic.start();

    for (int i = 0; i < 20; ++i) put_audio_block(*aq, AudioBlock(960, 0.25f));
    ASSERT_TRUE(zuvo::test::wait_until([&] {
        int opens = 0;
        for (const auto& e : fake->events()) opens += e == "open_in 1";
        return opens >= 5 && fake->write_count() >= 5;
    }));
    EXPECT_EQ(fake->terminates(), 0);
    EXPECT_EQ(fake->open_outputs(), 1);
    EXPECT_FALSE(speaker->ended());

    // Once the speaker has closed, the microphone's next cycle restarts the library.
    EXPECT_TRUE(speaker->finish(5.0));
    speaker.reset();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return fake->terminates() > 0; }));
    running = false;
    EXPECT_TRUE(mic.wait(5.0));
    EXPECT_EQ(fake->unsafe_terminates(), 0);
}

TEST_F(AudioBackendTest, ProcessWideBackend) {
    zuvo::platform::set_audio_backend(fake);
    EXPECT_EQ(zuvo::platform::audio_backend(), fake);
    zuvo::platform::set_audio_backend(nullptr);
    auto pa = zuvo::platform::audio_backend();
    EXPECT_NE(pa, fake);
    EXPECT_EQ(pa, zuvo::platform::audio_backend());
}

TEST_F(AudioBackendTest, WavFiles) {
    home().write("not.wav", "RIFF....WAVEjunk");
    EXPECT_THROW(zuvo::test::read_wav(home().file("not.wav")), std::runtime_error);
    EXPECT_THROW(zuvo::test::read_wav(home().file("missing.wav")), std::runtime_error);
    const QString wav = home().file("a.wav");
    ASSERT_TRUE(zuvo::test::make_speech_wav("zuvo", wav, 24000));
    const auto w = zuvo::test::read_wav(wav);
    EXPECT_EQ(w.rate, 24000);
    EXPECT_GT(w.samples.size(), 2400u);
}

// PortAudio, and ALSA and JACK with it, is mapped when the backend first starts the library, not
// when the program loads or the backend is made: seen in a fresh process, this test's own child.
TEST(AudioOnFirstUse, PortAudioIsOpenedWhenTheBackendFirstStarts) {
    if (qgetenv("ZUVO_AUDIO_TEST_CHILD") == "1") GTEST_SKIP() << "the child itself";
    const QString failed = zuvo::test::run_child_test("AudioOnFirstUse.Child", "ZUVO_AUDIO_TEST_CHILD", "1");
    EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
}

TEST(AudioOnFirstUse, Child) {
    if (qgetenv("ZUVO_AUDIO_TEST_CHILD") != "1") GTEST_SKIP() << "runs as the child of the test above";
    ASSERT_FALSE(zuvo::test::mapped_here("libportaudio")) << "PortAudio is mapped when the program loads";
    auto pa = zuvo::platform::make_portaudio_backend();
    EXPECT_FALSE(zuvo::test::mapped_here("libportaudio")) << "PortAudio is mapped when the backend is made";
    try {
        pa->devices();
    } catch (const AudioError& e) {
        // Without the library the backend says so; the library itself may refuse to start here.
        EXPECT_TRUE(zuvo::test::mapped_here("libportaudio") || QString::fromUtf8(e.what()).startsWith("PortAudio not loaded: ")) << e.what();
        return;
    }
    EXPECT_TRUE(zuvo::test::mapped_here("libportaudio"));
}

// This machine has no sound card. Both streams fail the way the desktop does without
// devices: the microphone says so in the chat, the speaker ends quietly.
TEST_F(AudioBackendTest, NoSoundCardOnPortAudio) {
    auto pa = zuvo::platform::make_portaudio_backend();
    std::vector<zuvo::platform::AudioDevice> devices;
    try {
        devices = pa->devices();
    } catch (const AudioError& e) {
        GTEST_SKIP() << "PortAudio did not start: " << e.what();
    }
    for (const auto& d : devices)
        if (d.max_input_channels > 0 || d.max_output_channels > 0) GTEST_SKIP() << "this machine has audio devices";

    auto aq = std::make_shared<SpeakerQueue>(SPEAKER_QUEUE_SIZE);
    SpeakerConfig sc;
    sc.reopen_pause = 0.005;
    Speaker speaker(pa, aq, sc);
    speaker.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return speaker.ended(); }));

    std::atomic<bool> running{true};
    QMutex m;
    QStringList errors;
    MicHooks h;
    h.running = [&] { return running.load(); };
    h.mic_on = [] { return true; };
    h.gain = [] { return 2.5; };
    h.error = [&](const QString& e) {
        QMutexLocker l(&m);
        errors << e;
    };
    MicTiming t;
    t.backoff_step = 0.005;
    t.backoff_max = 0.01;
    auto q = std::make_shared<MicQueue>(MIC_QUEUE_SIZE);
    MicCapture mic(pa, q, h, t);
    mic.start();
    ASSERT_TRUE(zuvo::test::wait_until([&] { return mic.attempts() >= 2; }));
    running = false;
    EXPECT_TRUE(mic.wait(5.0));
    QMutexLocker l(&m);
    EXPECT_EQ(errors.value(0), "Mic: Koi microphone nahi mila — connect karo");
    EXPECT_EQ(errors.size(), 1);  // throttled
}

#ifdef __linux__
// JACK's metadata store (/dev/shm/jack_db-UID) as libjack leaves it when a client dies holding
// its lock: every later JACK client that opens it waits for good. With no JACK server running,
// the audio library starts without entering libjack. Run in a child with a /dev/shm of its own
// (a private mount namespace), so the machine's store is never touched.
namespace {

constexpr char kJackChild[] = "ZUVO_JACK_STORE_CHILD";

QProcess* start_self(const QStringList& pre, const QString& filter, const QByteArray& role) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kJackChild, QString::fromLatin1(role));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = pre;
    if (!pre.isEmpty()) args << QCoreApplication::applicationFilePath();
    args << "--gtest_filter=" + filter;
    p->start(pre.isEmpty() ? QCoreApplication::applicationFilePath() : QStringLiteral("unshare"), args);
    return p;
}

}  // namespace

TEST(AudioJackStore, ALockedStoreDoesNotHangTheAudioStartWithoutAServer) {
    if (!qgetenv(kJackChild).isEmpty()) GTEST_SKIP() << "a child of this test";
    const QStringList ns = ::getuid() == 0 ? QStringList{"-m", "--propagation", "private"}
                                           : QStringList{"-Urm", "--propagation", "private"};
    std::unique_ptr<QProcess> child(start_self(ns, "AudioJackStore.InItsOwnShm", "store"));
    ASSERT_TRUE(child->waitForStarted(10000)) << "unshare cannot be started";
    if (!child->waitForFinished(30000)) {
        child->kill();
        child->waitForFinished(5000);
        FAIL() << "the audio start waits on the locked store:\n" << child->readAll().toStdString();
    }
    const std::string out = child->readAll().toStdString();
    if (out.find("[==========] Running") == std::string::npos || out.find("[  SKIPPED ] 1 test") != std::string::npos)
        GTEST_SKIP() << "no private /dev/shm here: " << out;
    EXPECT_EQ(child->exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(AudioJackStore, InItsOwnShm) {
    if (qgetenv(kJackChild) != "store") GTEST_SKIP() << "runs in the child of the test above";
    if (::mount("none", "/dev/shm", "tmpfs", 0, nullptr) != 0) GTEST_SKIP() << "no tmpfs: " << std::strerror(errno);
    const QString store = QStringLiteral("/dev/shm/jack_db-%1").arg(::getuid());
    ASSERT_EQ(QProcess::execute("tar", {"xzf", OVIX_TEST_DATA_DIR "/jack_db_locked.tar.gz", "-C", "/dev/shm"}), 0);
    ASSERT_TRUE(QDir().rename("/dev/shm/jack_db", store));

    auto pa = zuvo::platform::make_portaudio_backend();
    try {
        pa->devices();
    } catch (const AudioError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("PortAudio not loaded: ")) << e.what();
    }

    // The store is one that hangs a JACK client: a bare one, in this namespace, is still waiting.
    std::unique_ptr<QProcess> bare(start_self({}, "AudioJackStore.BareClient", "bare"));
    ASSERT_TRUE(bare->waitForStarted(10000));
    EXPECT_FALSE(bare->waitForFinished(3000)) << "the store did not hold a bare JACK client: "
                                              << bare->readAll().toStdString();
    bare->kill();
    bare->waitForFinished(5000);
}

TEST(AudioJackStore, BareClient) {
    if (qgetenv(kJackChild) != "bare") GTEST_SKIP() << "runs in the child of the test above";
    void* lib = ::dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using Open = void* (*)(const char*, int, int*, ...);
    const auto open = reinterpret_cast<Open>(::dlsym(lib, "jack_client_open"));
    ASSERT_NE(open, nullptr);
    int status = 0;
    open("bare", 0x01 /* JackNoStartServer */, &status);
}
#endif
