#pragma once
// Whether the audio library's device list may have changed since it was last read, told from
// what the library reads to build it: the sound card and OSS device folders, its configuration
// files and folders, and the sockets of the sound servers it reaches through them. A device
// plugged in or removed, a server started or stopped, or a configuration edit changes one of
// these paths (a folder's own time stamp moves when an entry comes or goes). A restart of the
// library costs milliseconds; looking at these paths costs microseconds.
//
// While a JACK server runs (or has started since), its clients come and go without touching a
// file: then the answer is always yes. At least once every `recheck_s` seconds it is yes too.
#include <string>
#include <vector>

namespace zuvo::platform {

struct AudioSourcePaths {
    std::vector<std::string> paths;  // files or folders; a missing one counts too
    std::string jack_dir;            // where a JACK server puts its sockets ("jack_*"); empty: none
    double recheck_s = 60.0;
};

// The paths of this system: /dev, /dev/snd, ALSA's configuration (the global file and folders,
// /etc/asound.conf, the user's asoundrc files, $ALSA_CONFIG_PATH), the PulseAudio and PipeWire
// sockets under $XDG_RUNTIME_DIR; JACK's sockets in /dev/shm.
AudioSourcePaths system_audio_sources();

class AudioSourceWatch {
public:
    explicit AudioSourceWatch(AudioSourcePaths sources);
    // Takes the state now: called just before the library reads its devices.
    void mark();
    // True when something differs from the last mark (or no mark was taken).
    bool changed() const;
    // Whether a JACK server's socket was there at the last mark.
    bool jack_server_seen() const { return jack_; }

private:
    struct Stamp {
        bool exists = false;
        unsigned long long dev = 0, ino = 0, size = 0;
        long long mtime_ns = 0, ctime_ns = 0;
        bool operator==(const Stamp& o) const;
    };
    static Stamp stamp(const std::string& path);
    bool jack_server_running() const;

    AudioSourcePaths sources_;
    std::vector<Stamp> stamps_;
    bool marked_ = false;
    bool jack_ = false;
    double marked_at_ = 0.0;
};

}  // namespace zuvo::platform
