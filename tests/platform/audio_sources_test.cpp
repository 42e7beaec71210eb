// The watch that tells the audio backend whether a library restart could list other devices.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "zuvo/audio_sources.h"
#include "zuvo_test/manual_clock.h"

using namespace zuvo::platform;

namespace {

class AudioSources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("dev/snd"));
        QDir(root.path()).mkpath(QStringLiteral("shm"));
        QDir(root.path()).mkpath(QStringLiteral("conf.d"));
        write("asound.conf", "pcm.!default { type hw card 0 }\n");
        sources.paths = {path("dev"), path("dev/snd"), path("asound.conf"), path("conf.d"), path("run/pulse/native")};
        sources.jack_dir = path("shm");
    }
    std::string path(const char* rel) const { return (root.path() + '/' + QLatin1String(rel)).toStdString(); }
    void write(const char* rel, const QByteArray& bytes) {
        QFile f(root.path() + '/' + QLatin1String(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A listening Unix socket at `rel`, as a sound server makes one; closed with the fixture.
    void listen_at(const char* rel) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string p = path(rel);
        ASSERT_LT(p.size(), sizeof(a.sun_path));
        std::copy(p.begin(), p.end(), a.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        ASSERT_EQ(::listen(fd, 1), 0);
    }
    void TearDown() override {
        for (int fd : sockets) ::close(fd);
    }

    zuvo::test::ClockGuard clock;
    QTemporaryDir root;
    AudioSourcePaths sources;
    std::vector<int> sockets;
};

TEST_F(AudioSources, AChangeToAnySourceIsSeenAndNothingElseIs) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a sound card plugged in", [&] { write("dev/snd/controlC1", ""); }},
        {"a sound card removed", [&] { QFile::remove(root.path() + "/dev/snd/controlC1"); }},
        {"an OSS device appears", [&] { write("dev/dsp", ""); }},
        {"the configuration edited", [&] { write("asound.conf", "pcm.!default { type hw card 1 }\n"); }},
        {"a configuration file added", [&] { write("conf.d/50-pulseaudio.conf", "pcm.pulse { type pulse }\n"); }},
        {"a sound server starts", [&] {
             QDir(root.path()).mkpath(QStringLiteral("run/pulse"));
             listen_at("run/pulse/native");
         }},
        {"the configuration removed", [&] { QFile::remove(root.path() + "/asound.conf"); }},
    };
    AudioSourceWatch watch(sources);
    EXPECT_TRUE(watch.changed());  // never read yet
    for (const Case& c : cases) {
        watch.mark();
        clock.clock.advance(10);
        EXPECT_FALSE(watch.changed()) << "before: " << c.what;
        c.change();
        EXPECT_TRUE(watch.changed()) << c.what;
        EXPECT_TRUE(watch.changed()) << c.what << ", asked again";
    }
    // Files elsewhere are not looked at.
    watch.mark();
    write("unrelated.txt", "x");
    EXPECT_FALSE(watch.changed());
}

TEST_F(AudioSources, WhileAJackServerRunsOrAMinutePassesARestartIsAlwaysDue) {
    AudioSourceWatch watch(sources);
    watch.mark();
    clock.clock.advance(59.5);
    EXPECT_FALSE(watch.changed());
    clock.clock.advance(0.5);
    EXPECT_TRUE(watch.changed());  // at least once a minute, whatever the paths say
    watch.mark();
    EXPECT_FALSE(watch.changed());

    // A server that starts is seen, and while it runs every check says yes: its clients come and
    // go without touching a file.
    listen_at("shm/jack_default_0_0");
    EXPECT_TRUE(watch.changed());
    watch.mark();
    EXPECT_TRUE(watch.changed());
    ::close(sockets.back());
    sockets.pop_back();
    QFile::remove(root.path() + "/shm/jack_default_0_0");
    watch.mark();
    EXPECT_FALSE(watch.changed());

    // Other JACK files (its metadata store) are no server.
    QDir(root.path()).mkpath(QStringLiteral("shm/jack_db-0"));
    watch.mark();
    EXPECT_FALSE(watch.changed());
}

TEST(AudioSourcesSystem, TheSystemListNamesTheCardFoldersConfigurationAndServers) {
    const AudioSourcePaths s = system_audio_sources();
    auto has = [&](const std::string& p) { return std::find(s.paths.begin(), s.paths.end(), p) != s.paths.end(); };
    EXPECT_TRUE(has("/dev/snd"));
    EXPECT_TRUE(has("/dev"));
    EXPECT_TRUE(has("/usr/share/alsa/alsa.conf"));
    EXPECT_TRUE(has("/etc/asound.conf"));
    EXPECT_TRUE(has(qgetenv("HOME").toStdString() + "/.asoundrc"));
    EXPECT_EQ(s.jack_dir, "/dev/shm");
    // Nothing changes on this machine between two looks.
    AudioSourceWatch watch(s);
    watch.mark();
    EXPECT_FALSE(watch.changed());
}

}  // namespace
