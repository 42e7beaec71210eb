// PortAudio asks JACK for its devices at every start of the library, and libjack opens its
// metadata store (/dev/shm/jack_db-UID) before it even looks for a server. A store left locked by
// a process that died inside that call makes every later call wait for good. This library is
// loaded into the global scope just before PortAudio, so PortAudio's `jack_client_open` binds
// here: while no JACK server runs, a client that must not start one is answered as libjack would
// answer it (no server), without entering libjack; otherwise the call goes on to libjack.
#include <jack/jack.h>

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>

namespace {

std::atomic<bool> server_running{false};

using OpenFn = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);

OpenFn real_open() {
    static const OpenFn fn = [] {
        void* lib = dlopen("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib) lib = dlopen("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
        return lib ? reinterpret_cast<OpenFn>(dlsym(lib, "jack_client_open")) : nullptr;
    }();
    return fn;
}

}  // namespace

extern "C" {

// Whether a JACK server's socket was seen, told by the audio backend before each start.
__attribute__((visibility("default"))) void zuvo_jack_gate_server_running(int yes) { server_running = yes != 0; }

__attribute__((visibility("default"))) jack_client_t* jack_client_open(const char* client_name, jack_options_t options,
                                                                       jack_status_t* status, ...) {
    if ((options & JackNoStartServer) && !server_running) {
        if (status) *status = static_cast<jack_status_t>(JackFailure | JackServerFailed);
        return nullptr;
    }
    // The optional arguments, in the order libjack reads them.
    const char* extra[4] = {nullptr, nullptr, nullptr, nullptr};
    int n = 0;
    va_list ap;
    va_start(ap, status);
    if (options & JackServerName) extra[n++] = va_arg(ap, const char*);
    if (options & JackLoadName) extra[n++] = va_arg(ap, const char*);
    if (options & JackLoadInit) extra[n++] = va_arg(ap, const char*);
    if (options & JackSessionID) extra[n++] = va_arg(ap, const char*);
    va_end(ap);
    const OpenFn open = real_open();
    if (!open) {
        if (status) *status = static_cast<jack_status_t>(JackFailure | JackInitFailure);
        return nullptr;
    }
    return open(client_name, options, status, extra[0], extra[1], extra[2], extra[3]);
}

}  // extern "C"
