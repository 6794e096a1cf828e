// The title screen: drawing it whole in its batch, and one step of the credits. The passes of the
// title screen and of the name entry as their loops run them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "assets/font.h"
#include "bench_support.h"
#include "menu/credits.h"
#include "menu/main_menu.h"
#include "menu/name_entry.h"
#include "menu/title_panel.h"
#include "platform/headless/headless.h"

namespace {

void BM_DrawTitleScreen(benchmark::State& state) {
    openBenchScreen();
    OwnedImage font = buildGameFont();
    for (auto _ : state) {
        drawTitleScreen(font.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTitleScreen);

void BM_CreditsScrollStep(benchmark::State& state) {
    openBenchScreen();
    OwnedImage font = buildGameFont();
    OwnedImage credits = buildCreditsImage(font.get());
    OwnedImage window = createImage(PANEL_WIDTH, PANEL_HEIGHT, BLACK);
    CreditsScroll scroll;
    for (auto _ : state) {
        scrollCredits(window.get(), credits.get(), scroll);
        blit(Screen(), PANEL_X, PANEL_Y, window.get(), BlitMode::Copy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CreditsScrollStep);

// A folder of its own to run a screen in: the name entry saves its table in the working directory.
struct BenchFolder {
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::path folder;
    BenchFolder() {
        char pattern[] = "/tmp/stapelo-bench-XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
        std::filesystem::current_path(folder);
    }
    ~BenchFolder() {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
    }
};

// The real time of the code between two pauses (the headless clock makes the pauses themselves
// free), summed over the passes of one virtual second once the screen's start is over.
struct PassTimer {
    using Clock = std::chrono::steady_clock;
    double from = 0, to = 0;
    Clock::time_point lastReturn;
    double seconds = 0;
    long long pauses = 0;
    void watch(double countFrom) {
        from = countFrom;
        to = countFrom + 1.0;
        seconds = 0;
        pauses = 0;
        headlessOnPause([this](int) {
            if (timerSeconds() > from && timerSeconds() <= to) {
                seconds += std::chrono::duration<double>(Clock::now() - lastReturn).count();
                ++pauses;
            }
            lastReturn = Clock::now();
        });
    }
};

// One second of the title screen with the credits scrolling: about 1000 passes, 19 of them steps.
void BM_TitleScreenPassesOneSecond(benchmark::State& state) {
    openBenchScreen();
    BenchFolder folder;  // no sound files: the music is silent, as on a machine without them
    PassTimer timer;
    long long pauses = 0;
    for (auto _ : state) {
        const double start = timerSeconds();
        timer.watch(start + 0.1);  // the credits image is built on the first pass, within 0.03 s
        headlessPressKey(start + 1.2, KEY_ESCAPE);
        playBenchScene(Scene::Title);
        headlessReleaseKey(timerSeconds(), KEY_ESCAPE);
        state.SetIterationTime(timer.seconds);
        pauses += timer.pauses;
    }
    headlessOnPause(nullptr);
    state.counters["pauses"] = benchmark::Counter(static_cast<double>(pauses), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TitleScreenPassesOneSecond)->UseManualTime();

// One second of the name entry: six letters typed, the cursor blinking, every change redrawn.
void BM_NameEntryPassesOneSecond(benchmark::State& state) {
    openBenchScreen();
    BenchFolder folder;
    PassTimer timer;
    long long pauses = 0;
    const std::string name = "J\xFCrgen";
    for (auto _ : state) {
        std::filesystem::remove("stapelo.hsc");  // the defaults, in which 7340 points earn place 4
        const double start = timerSeconds();
        timer.watch(start + 0.25);  // the decision's pause and the drawing of the screen are over
        for (size_t i = 0; i < name.size(); ++i)
            headlessTypeText(start + 0.3 + 0.15 * static_cast<double>(i), name.substr(i, 1));
        headlessPressKey(start + 1.3, KEY_ENTER);
        playBenchScene(Scene::NameEntry, {7340, 4});
        headlessReleaseKey(timerSeconds(), KEY_ENTER);
        state.SetIterationTime(timer.seconds);
        pauses += timer.pauses;
    }
    headlessOnPause(nullptr);
    state.counters["pauses"] = benchmark::Counter(static_cast<double>(pauses), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NameEntryPassesOneSecond)->UseManualTime();

}  // namespace
