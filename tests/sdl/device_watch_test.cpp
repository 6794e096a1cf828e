// The watch of the input devices' folder that wakes a quiet wait for a pad plugged in, on a folder of
// the test's own: a device made there, or its permissions set, is told at once; a file read is not.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/desktop/device_watch.h"

namespace {

std::atomic<int> told{0};
void tell() { ++told; }

// Whether the watch told of something within a second.
bool toldWithinASecond(int before) {
    for (int i = 0; i < 100 && told == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return told != before;
}

TEST(DeviceWatch, TellsOfADeviceMadeOrSetUp) {
    char pattern[] = "/tmp/stapelo-devices-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    EXPECT_FALSE(watchDevices((folder / "none").c_str(), tell)) << "a folder that is not there is no watch";
    ASSERT_TRUE(watchDevices(folder.c_str(), tell));

    int before = told;
    std::ofstream(folder / "event7").put('x');
    EXPECT_TRUE(toldWithinASecond(before)) << "a device made";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // what the writing told has come

    before = told;
    std::ifstream(folder / "event7").get();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(told, before) << "a device read is nothing new";

    chmod((folder / "event7").c_str(), 0660);
    EXPECT_TRUE(toldWithinASecond(before)) << "its permissions set, as udev does";
    std::filesystem::remove_all(folder);
}

}  // namespace
