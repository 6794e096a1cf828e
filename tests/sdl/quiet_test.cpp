// The real SDL backend sleeping through a stretch the passes said is quiet, in a virtual X server:
// it sleeps, rather than waking at every refresh, and the end of a sound wakes it at once, since
// the music has to start again then.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../run_passes.h"
#include "../tone.h"
#include "app/startup.h"
#include "platform/backend.h"
#include "platform/sound/sound.h"
#include "virtual_pad.h"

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
// `until`, run in the platform's loop until `done` holds or game time reaches `until`. Returns the
// real seconds taken.
template <typename Done>
double quietPasses(double until, Done done) {
    const double start = realSeconds();
    runPassesOf([&] {
        if (done() || timerSeconds() >= until) return false;
        isKeyDown(KEY_SPACE);
        quietUntil(until);
        sleepFor(1);
        return true;
    });
    return realSeconds() - start;
}

// Plays a tenth of a second of sound under quiet passes of a second: the real seconds until they
// saw its end, or a negative number where no sound device plays.
double secondsToASoundsEnd() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("stapelo_quiet_" + std::to_string(::getpid()) + ".wav")).string();
    writeTone(path, 4410);
    const OwnedStream sound = openSoundStream(path.c_str());
    std::filesystem::remove(path);
    if (!sound) return -1;
    FSOUND_Stream_Play(4, sound.get());
    const double heard = quietPasses(timerSeconds() + 1.0, [&] { return !soundStreamPlaying(sound.get()); });
    return soundStreamPlaying(sound.get()) ? -1 : heard;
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

    const double heard = secondsToASoundsEnd();
    if (heard < 0) GTEST_SKIP() << "no sound device plays here";
    EXPECT_LT(heard, 0.6) << "the sleep went on after the sound's end";
}

// SDL's wait does not watch a pad, so a quiet stretch looks at one plugged in: at every other
// refresh while nobody touches it, at every refresh for a while after it moved. A press made while
// the game sleeps is seen within a refresh or two either way.
TEST(QuietStretch, APadIsLookedAtEveryOtherRefreshUntilUsed) {
    if (!screenReady()) startUp();
    ASSERT_TRUE(screenReady()) << "needs an X display";
    keyboardReset();
    const auto never = [] { return false; };
    quietPasses(timerSeconds() + 0.1, never);  // a pad of an earlier test is gone
    VirtualPad pad;
    ASSERT_NE(pad.joystick, nullptr) << SDL_GetError();
    quietPasses(timerSeconds() + 0.1, never);  // and this one taken up

    long long before = wakeUps();
    quietPasses(timerSeconds() + 0.5, never);
    const long long untouched = wakeUps() - before;
    EXPECT_LT(untouched, 24) << "a look at every refresh would be 30 in half a second";
    // The looks wait on the window's connection, not in SDL's wait: a sound's end still ends them.
    const double heard = secondsToASoundsEnd();
    if (heard >= 0) { EXPECT_LT(heard, 0.6) << "the looks slept on after the sound's end"; }

    double pressed = 0;
    std::thread presser([&] {
        SDL_Delay(200);
        pressed = realSeconds();
        pad.set(SDL_CONTROLLER_BUTTON_X, true);  // S
    });
    quietPasses(timerSeconds() + 1.0, [] { return isKeyDown(KEY_S); });
    const double seen = realSeconds();
    presser.join();
    ASSERT_TRUE(isKeyDown(KEY_S)) << "the press during the stretch was not seen";
    EXPECT_LT(seen - pressed, 0.15) << "a look every other refresh sees it within 34 ms";
    pad.set(SDL_CONTROLLER_BUTTON_X, false);
    quietPasses(timerSeconds() + 0.2, never);

    before = wakeUps();
    quietPasses(timerSeconds() + 0.5, never);
    EXPECT_GT(wakeUps() - before, untouched + 5) << "a pad just used is looked at every refresh";
}

}  // namespace
