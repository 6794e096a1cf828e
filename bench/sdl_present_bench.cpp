// The real window (run under X, e.g. Xvfb): what showing one frame costs, and how long a 1 ms
// pause really takes while the Screen is redrawn on every pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/graphics.h"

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

}  // namespace

int main(int argc, char** argv) {
    initGraphics();
    setWindowTitle("Stapelo");
    openScreen(800, 600, false);
    if (!screenReady()) {
        std::fprintf(stderr, "no display: run under X (for example xvfb-run)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
