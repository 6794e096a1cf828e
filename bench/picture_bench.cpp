// Scaling the picture into a window: a whole frame at the window sizes players have (small
// windows and phones below 1:1 among them), and the part one credits step changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/picture.h"

namespace {

struct Frame {
    std::vector<Colour> screen = std::vector<Colour>(800 * 600, 0x00336699);
    Image picture{800, 600, screen.data()};
    std::vector<std::uint32_t> window;
    WindowPixels pixels;
    Placement placement;
    Frame(int width, int height) : window(static_cast<size_t>(width) * height) {
        pixels = {reinterpret_cast<std::uint8_t*>(window.data()), width, height, width * 4, false};
        placement = placePicture(width, height, 800, 600);
    }
};

void scale(benchmark::State& state, PixelRect area) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(copyScaled(frame.picture, area, frame.placement, frame.pixels));
        benchmark::ClobberMemory();
    }
}

// Windows below, at and above the picture's size.
void windowSizes(benchmark::internal::Benchmark* b) {
    for (const auto& [width, height] : {std::pair{400, 300}, {720, 540}, {800, 600}, {1920, 1080}, {3840, 2160}})
        b->Args({width, height});
}

void BM_ScaleWholeFrame(benchmark::State& state) { scale(state, {0, 0, 799, 599}); }
BENCHMARK(BM_ScaleWholeFrame)->Apply(windowSizes)->Unit(benchmark::kMicrosecond);

void BM_ScaleCreditsStep(benchmark::State& state) { scale(state, {460, 320, 679, 499}); }
BENCHMARK(BM_ScaleCreditsStep)->Apply(windowSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
