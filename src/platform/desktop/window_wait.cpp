// The quiet waits' cheap wait (window_wait.h): poll() on the X connection and an eventfd of our own.
#include "platform/desktop/window_wait.h"

#if defined(__linux__)
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace {
int connection = -1;

// Made once, by whichever thread comes first, and kept for the process, so that the mixing thread
// never writes to a closed one.
int wakeFd() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}
}  // namespace

bool openWindowWait(int connectionDescriptor) {
    connection = connectionDescriptor >= 0 && wakeFd() >= 0 ? connectionDescriptor : -1;
    return connection >= 0;
}

void closeWindowWait() { connection = -1; }

void wakeWindowWait() {
    const int fd = wakeFd();
    if (fd < 0) return;
    const std::uint64_t one = 1;
    // A full counter (it never is) means a wake is pending anyway.
    [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
}

bool waitOnWindow(int milliseconds) {
    if (connection < 0) return false;
    std::array<pollfd, 2> watched{{{connection, POLLIN, 0}, {wakeFd(), POLLIN, 0}}};
    if (poll(watched.data(), watched.size(), milliseconds) <= 0) return false;
    if (watched[1].revents) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto taken = read(wakeFd(), &count, sizeof count);  // back to nothing
    }
    return true;
}

#else

bool openWindowWait(int) { return false; }
void closeWindowWait() {}
void wakeWindowWait() {}
bool waitOnWindow(int) { return false; }

#endif
