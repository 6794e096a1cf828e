// The title screen: drawing it whole in its batch, and one step of the credits.
#include <benchmark/benchmark.h>

#include "assets/font.h"
#include "bench_support.h"
#include "menu/credits.h"
#include "menu/main_menu.h"
#include "menu/title_panel.h"

namespace {

void BM_DrawTitleScreen(benchmark::State& state) {
    openBenchScreen();
    Image* font = buildGameFont();
    for (auto _ : state) {
        drawTitleScreen(font);
        benchmark::ClobberMemory();
    }
    destroyImage(font);
}
BENCHMARK(BM_DrawTitleScreen);

void BM_CreditsScrollStep(benchmark::State& state) {
    openBenchScreen();
    Image* font = buildGameFont();
    Image* credits = buildCreditsImage(font);
    Image* window = createImage(PANEL_WIDTH, PANEL_HEIGHT, BLACK);
    CreditsScroll scroll;
    for (auto _ : state) {
        scrollCredits(window, credits, scroll);
        blit(Screen(), PANEL_X, PANEL_Y, window, BlitMode::Copy);
        benchmark::ClobberMemory();
    }
    destroyImage(window);
    destroyImage(credits);
    destroyImage(font);
}
BENCHMARK(BM_CreditsScrollStep);

}  // namespace
