// The renderer's hot paths against a plain memory copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/graphics.h"

namespace {

void BM_Memcpy800x600(benchmark::State& state) {
    Image* from = createImage(800, 600, 0x00123456);
    Image* to = createImage(800, 600, 0);
    for (auto _ : state) {
        std::memcpy(to->pixels, from->pixels, 800 * 600 * sizeof(Colour));
        benchmark::ClobberMemory();
    }
    destroyImage(from);
    destroyImage(to);
}
BENCHMARK(BM_Memcpy800x600);

void BM_Blit(benchmark::State& state) {
    const auto mode = static_cast<BlitMode>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    Image* source = createImage(size == 800 ? 800 : size, size == 800 ? 600 : size, 0x00123456);
    Image* target = createImage(800, 600, 0);
    for (auto _ : state) {
        blit(target, 0, 0, source, mode);
        benchmark::ClobberMemory();
    }
    destroyImage(source);
    destroyImage(target);
}
BENCHMARK(BM_Blit)
    ->ArgsProduct({{static_cast<int>(BlitMode::Copy), static_cast<int>(BlitMode::Transparent),
                    static_cast<int>(BlitMode::Xor)},
                   {20, 800}})
    ->ArgNames({"mode", "size"});

void BM_FillBoxScreenSized(benchmark::State& state) {
    Image* target = createImage(800, 600, 0);
    for (auto _ : state) {
        fillBox(target, 0, 0, 799, 599, 0x00FFFFFF);
        benchmark::ClobberMemory();
    }
    destroyImage(target);
}
BENCHMARK(BM_FillBoxScreenSized);

}  // namespace
