// The input devices' folder watched with inotify, on a thread that sleeps until something changes.
#include "platform/desktop/device_watch.h"

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <thread>

bool watchDevices(const char* folder, void (*changed)()) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0) return false;
    if (inotify_add_watch(watch, folder, IN_CREATE | IN_ATTRIB | IN_MOVED_TO) < 0) {
        close(watch);
        return false;
    }
    // Kept for the process, like SDL's own threads: it costs nothing while nothing is plugged in.
    std::thread([watch, changed] {
        alignas(inotify_event) std::array<char, 4096> events;
        while (read(watch, events.data(), events.size()) > 0) changed();
    }).detach();
    return true;
}

#else

bool watchDevices(const char*, void (*)()) { return false; }

#endif
