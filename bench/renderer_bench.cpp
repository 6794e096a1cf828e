// The renderer's hot paths against a plain memory copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/core/graphics.h"

namespace {

// Gives the cost of a blit and of a fill next to a bare copy of an 800 x 600 image, the floor they
// are judged by. Images are made before the timed loops, and the memory clobber after each pass
// keeps the pixel writes from being optimised away.
void BM_Memcpy800x600(benchmark::State& state) {
    OwnedImage from = createImage(800, 600, 0x00123456);
    OwnedImage to = createImage(800, 600, 0);
    for (auto _ : state) {
        std::memcpy(to->pixels, from->pixels, 800 * 600 * sizeof(Colour));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy800x600);

void BM_Blit(benchmark::State& state) {
    const auto mode = static_cast<BlitMode>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    // Size 800 means a whole 800 x 600 picture; 20 means a 20 x 20 square.
    OwnedImage source = createImage(size == 800 ? 800 : size, size == 800 ? 600 : size, 0x00123456);
    OwnedImage target = createImage(800, 600, 0);
    for (auto _ : state) {
        blit(target.get(), 0, 0, source.get(), mode);
        benchmark::ClobberMemory();
    }
}
// Three modes times two sizes: six runs.
BENCHMARK(BM_Blit)
    ->ArgsProduct({{static_cast<int>(BlitMode::Copy), static_cast<int>(BlitMode::Transparent),
                    static_cast<int>(BlitMode::Xor)},
                   {20, 800}})
    ->ArgNames({"mode", "size"});

void BM_FillBoxScreenSized(benchmark::State& state) {
    OwnedImage target = createImage(800, 600, 0);
    for (auto _ : state) {
        fillBox(target.get(), 0, 0, 799, 599, 0x00FFFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillBoxScreenSized);

}  // namespace
