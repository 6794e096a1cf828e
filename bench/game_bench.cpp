// The game loop's own cost: a pass without drawing, a pass that redraws the well, a landing
// without rows. The headless clock makes the passes' sleeps free, so only the code is measured.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "game/game_loop.h"
#include "platform/headless/sound_probe.h"
#include "platform/sound/sound.h"

namespace {

struct BenchGame {
    Game game;
    BenchGame() {
        openBenchScreen();
        soundInitWithoutDevice(44100, 6);
        seedRandom(1);
        startGame(game);
    }
    ~BenchGame() {
        endGame(game);
        FSOUND_Close();
    }
};

void BM_PassWithoutDrawing(benchmark::State& state) {
    BenchGame bench;
    for (auto _ : state) {
        bench.game.lastGravityTime = timerSeconds();  // no gravity step, so nothing to redraw
        playPass(bench.game);
    }
}
BENCHMARK(BM_PassWithoutDrawing);

void BM_PassWithRedraw(benchmark::State& state) {
    BenchGame bench;
    for (auto _ : state) {
        bench.game.lastGravityTime = timerSeconds();
        bench.game.redraw = true;
        playPass(bench.game);
    }
}
BENCHMARK(BM_PassWithRedraw);

void BM_LandingWithoutRows(benchmark::State& state) {
    BenchGame bench;
    for (auto _ : state) {
        state.PauseTiming();
        fillBox(bench.game.board.get(), 0, 0, 17, 29, 0);
        bench.game.position = {8, 20};
        bench.game.landed = true;
        bench.game.lastGravityTime = timerSeconds();
        state.ResumeTiming();
        playPass(bench.game);
    }
}
BENCHMARK(BM_LandingWithoutRows);

}  // namespace
