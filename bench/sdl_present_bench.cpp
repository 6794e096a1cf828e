// The real window (run under X, e.g. Xvfb, for the window surface; under a Wayland compositor for
// SDL's renderer): what showing one frame costs, and how long a 1 ms pause really takes while the
// Screen is redrawn on every pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <SDL.h>

#include "platform/core/graphics.h"

namespace {

using Clock = std::chrono::steady_clock;

// A batch that is shown at once: the display refresh has passed since the last frame.
void BM_ShowOneFrame(benchmark::State& state) {
    Colour colour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lockScreen();
        fillBox(Screen(), 0, 0, 799, 599, colour += 0x010203);
        state.ResumeTiming();
        unlockScreen();
    }
}
BENCHMARK(BM_ShowOneFrame)
    ->Iterations(200)
    ->ComputeStatistics("median",
                        [](const std::vector<double>& v) {
                            std::vector<double> sorted = v;
                            std::sort(sorted.begin(), sorted.end());
                            return sorted[sorted.size() / 2];
                        })
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// A game-like pass: draw on the Screen outside a batch, then pause 1 ms.
void BM_OneMillisecondPauseWhileRedrawing(benchmark::State& state) {
    Colour colour = 0;
    for (auto _ : state) {
        fillBox(Screen(), 220, 0, 579, 599, colour += 0x010101);
        sleepFor(1);
    }
}
BENCHMARK(BM_OneMillisecondPauseWhileRedrawing)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMillisecond);

// One credits step as the title screen makes it: the panel drawn and a 10 ms pause, one pass of
// the platform's loop, which shows the picture where the platform shows it.
bool creditsStepPass() {
    static Colour colour = 0;
    fillBox(Screen(), 460, 320, 679, 499, colour += 0x010203);
    sleepFor(10);
    return false;
}
void BM_PresentCreditsStep(benchmark::State& state) {
    for (auto _ : state) runPasses(creditsStepPass);
}
BENCHMARK(BM_PresentCreditsStep)->Iterations(300)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// An idle pass of the title screen between two scroll steps: the keys read, a 1 ms pause. CPU time
// per pass, the whole process: the floor that 1000 passes a second cost.
void BM_IdlePass(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(isKeyDown(KEY_ESCAPE));
        benchmark::DoNotOptimize(isKeyDown(KEY_SPACE));
        benchmark::DoNotOptimize(isKeyDown(KEY_M));
        sleepFor(1);
    }
}
BENCHMARK(BM_IdlePass)->Iterations(3000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The same 1 ms pause with nothing else, for comparison: what the system takes to wake a process.
void BM_BarePause(benchmark::State& state) {
    for (auto _ : state) SDL_Delay(1);
}
BENCHMARK(BM_BarePause)->Iterations(3000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    initGraphics();
    setWindowTitle("Stapelo");
    openScreen(800, 600, false);
    if (!screenReady()) {
        std::fprintf(stderr, "no display: run under X (for example xvfb-run) or a Wayland compositor\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
