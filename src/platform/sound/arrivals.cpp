// The sound files still on their way, as the page tells of them, and a count of those arrived.
#include "platform/sound/arrivals.h"

#include <atomic>
#include <mutex>
#include <set>

namespace {
std::mutex mutex;
std::set<std::string> onTheirWay;
std::atomic<unsigned> arrivals{0};
}  // namespace

void soundFileExpected(const std::string& name) {
    std::lock_guard lock(mutex);
    onTheirWay.insert(name);
}

void soundFileArrived(const std::string& name) {
    {
        std::lock_guard lock(mutex);
        onTheirWay.erase(name);
    }
    ++arrivals;
}

bool soundFileOnItsWay(const std::string& name) {
    std::lock_guard lock(mutex);
    return onTheirWay.count(name) != 0;
}

unsigned soundFileArrivals() { return arrivals; }
