// Scaling the picture into a window: a whole frame at the window sizes players have (small
// windows and phones below 1:1 among them), and the part one credits step changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/picture.h"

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

void BM_ScaleWholeFrame(benchmark::State& state) { scale(state, {0, 0, 799, 599}); }
BENCHMARK(BM_ScaleWholeFrame)
    ->Args({400, 300})
    ->Args({720, 540})
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

void BM_ScaleCreditsStep(benchmark::State& state) { scale(state, {460, 320, 679, 499}); }
BENCHMARK(BM_ScaleCreditsStep)
    ->Args({400, 300})
    ->Args({720, 540})
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
