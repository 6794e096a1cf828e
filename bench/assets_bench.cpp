// The font and the brick: building the font, drawing a line of text, drawing a brick.
#include <benchmark/benchmark.h>

#include "assets/brick.h"
#include "assets/font.h"
#include "bench_support.h"

namespace {

void BM_BuildGameFont(benchmark::State& state) {
    openBenchScreen();
    for (auto _ : state) {
        Image* font = buildGameFont();
        benchmark::DoNotOptimize(font->pixels);
        destroyImage(font);
    }
}
BENCHMARK(BM_BuildGameFont);

void BM_DrawText40Characters(benchmark::State& state) {
    openBenchScreen();
    Image* font = buildGameFont();
    const char* line = "Pfeiltaste (Runter) -> Fallen lassen 123";  // 40 characters
    for (auto _ : state) benchmark::DoNotOptimize(drawText(Screen(), 20, 300, line, font));
    destroyImage(font);
}
BENCHMARK(BM_DrawText40Characters);

void BM_DrawBrick(benchmark::State& state) {
    Image* image = createImage(20, 20);
    int index = 0;
    for (auto _ : state) {
        drawBrick(image, 0, 0, index);
        index = (index + 1) % 7;
        benchmark::ClobberMemory();
    }
    destroyImage(image);
}
BENCHMARK(BM_DrawBrick);

}  // namespace
