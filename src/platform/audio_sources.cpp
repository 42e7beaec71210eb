#include "zuvo/audio_sources.h"

#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <dirent.h>
#include <sys/stat.h>
#endif

#include "zuvo/clock.h"

namespace zuvo::platform {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

AudioSourcePaths system_audio_sources() {
    AudioSourcePaths s;
    s.paths = {"/dev", "/dev/snd", "/usr/share/alsa/alsa.conf", "/usr/share/alsa/alsa.conf.d",
               "/etc/alsa/conf.d", "/etc/asound.conf"};
    const std::string home = env("HOME");
    const std::string config = env("XDG_CONFIG_HOME");
    if (!home.empty()) s.paths.push_back(home + "/.asoundrc");
    if (!config.empty()) s.paths.push_back(config + "/alsa/asoundrc");
    else if (!home.empty()) s.paths.push_back(home + "/.config/alsa/asoundrc");
    const std::string alsa_config = env("ALSA_CONFIG_PATH");
    if (!alsa_config.empty()) s.paths.push_back(alsa_config);
    const std::string runtime = env("XDG_RUNTIME_DIR");
    if (!runtime.empty()) {
        s.paths.push_back(runtime + "/pulse");
        s.paths.push_back(runtime + "/pulse/native");
        s.paths.push_back(runtime + "/pipewire-0");
    }
    // Not the folder's own time stamp: browsers and others make and remove files there all the time.
    s.jack_dir = "/dev/shm";
    return s;
}

AudioSourceWatch::AudioSourceWatch(AudioSourcePaths sources) : sources_(std::move(sources)) {}

bool AudioSourceWatch::Stamp::operator==(const Stamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime_ns == o.mtime_ns &&
           ctime_ns == o.ctime_ns;
}

AudioSourceWatch::Stamp AudioSourceWatch::stamp(const std::string& path) {
    Stamp s;
#ifdef __linux__
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = static_cast<unsigned long long>(st.st_size);
    s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctime_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
#else
    (void)path;
#endif
    return s;
}

bool AudioSourceWatch::jack_server_running() const {
#ifdef __linux__
    if (sources_.jack_dir.empty()) return false;
    DIR* d = ::opendir(sources_.jack_dir.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, "jack_", 5) != 0) continue;
        struct stat st {};
        const std::string p = sources_.jack_dir + '/' + e->d_name;
        if (::lstat(p.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
#else
    return false;
#endif
}

void AudioSourceWatch::mark() {
    stamps_.clear();
    for (const std::string& p : sources_.paths) stamps_.push_back(stamp(p));
    jack_ = jack_server_running();
    marked_at_ = zuvo::clock().monotonic();
    marked_ = true;
}

bool AudioSourceWatch::changed() const {
#ifndef __linux__
    return true;
#else
    if (!marked_ || jack_ || jack_server_running()) return true;
    if (zuvo::clock().monotonic() - marked_at_ >= sources_.recheck_s) return true;
    for (size_t i = 0; i < sources_.paths.size(); ++i)
        if (!(stamp(sources_.paths[i]) == stamps_[i])) return true;
    return false;
#endif
}

}  // namespace zuvo::platform
