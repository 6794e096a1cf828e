// The real SDL backend sleeping through a stretch the passes said is quiet, in a virtual X server:
// it sleeps, rather than waking at every refresh, and the end of a sound wakes it at once, since
// the music has to start again then.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../tone.h"
#include "app/startup.h"
#include "platform/backend.h"
#include "platform/sound.h"

namespace {

double realSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// How often this thread has been scheduled in so far, by the kernel's count.
long long wakeUps() {
    std::ifstream stat("/proc/thread-self/schedstat");
    long long cpu = 0, waited = 0, slices = -1;
    stat >> cpu >> waited >> slices;
    return slices;
}

// Passes that look at the keys, as the game's do, each saying that nothing changes before
// `until`, until `done` holds or the game's clock reaches `until`. Returns the real seconds taken.
template <typename Done>
double quietPasses(double until, Done done) {
    const double start = realSeconds();
    while (!done() && timerSeconds() < until) {
        isKeyDown(KEY_SPACE);
        quietUntil(until);
        sleepFor(1);
    }
    return realSeconds() - start;
}

TEST(QuietStretch, SleptThroughUntilASoundEnds) {
    if (!screenReady()) startUp();
    ASSERT_TRUE(screenReady()) << "needs an X display";
    keyboardReset();  // nothing held from before
    const auto never = [] { return false; };
    quietPasses(timerSeconds() + 0.1, never);  // what arrived before is taken

    const long long before = wakeUps();
    quietPasses(timerSeconds() + 0.5, never);
    EXPECT_LT(wakeUps() - before, 10) << "not a wake at every refresh, 30 in half a second";

    const std::string path =
        (std::filesystem::temp_directory_path() / ("stapelo_quiet_" + std::to_string(::getpid()) + ".wav")).string();
    writeTone(path, 4410);  // a tenth of a second
    SoundStream* sound = FSOUND_Stream_Open(path.c_str(), STREAM_MODE, 0, 0);
    std::filesystem::remove(path);
    ASSERT_NE(sound, nullptr);
    FSOUND_Stream_Play(4, sound);
    const double heard = quietPasses(timerSeconds() + 1.0, [&] { return !soundStreamPlaying(sound); });
    const bool ended = !soundStreamPlaying(sound);
    FSOUND_Stream_Close(sound);
    if (!ended) GTEST_SKIP() << "no sound device plays here";
    EXPECT_LT(heard, 0.6) << "the sleep went on after the sound's end";
}

}  // namespace
