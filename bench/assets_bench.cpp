// The font and the brick: building the font, drawing a line of text, drawing a brick.
#include <benchmark/benchmark.h>

#include "assets/brick.h"
#include "assets/font.h"
#include "bench_support.h"

namespace {

// Measures each drawing cost apart from its preparation: what a loop draws with is made before the
// loop starts. Building the font is itself the work measured, so each of its passes also pays for
// releasing the image.
void BM_BuildGameFont(benchmark::State& state) {
    openBenchScreen();
    for (auto _ : state) {
        OwnedImage font = buildGameFont();
        benchmark::DoNotOptimize(font->pixels);
    }
}
BENCHMARK(BM_BuildGameFont);

void BM_DrawText40Characters(benchmark::State& state) {
    openBenchScreen();
    OwnedImage font = buildGameFont();
    const char* line = "Pfeiltaste (Runter) -> Fallen lassen 123";  // 40 characters
    for (auto _ : state) benchmark::DoNotOptimize(drawText(Screen(), 20, 300, line, font.get()));
}
BENCHMARK(BM_DrawText40Characters);

void BM_DrawBrick(benchmark::State& state) {
    OwnedImage image = createImage(20, 20);
    int index = 0;
    for (auto _ : state) {
        drawBrick(image.get(), 0, 0, index);
        // Runs through 0 to 6 and wraps, so the mean covers seven indices evenly.
        index = (index + 1) % 7;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawBrick);

}  // namespace
