// The playfield: a full well with a piece, and the side panels, against a plain copy of as many pixels.
#include <benchmark/benchmark.h>

#include <cstring>

#include "assets/font.h"
#include "bench_support.h"
#include "game/playfield.h"

namespace {

void BM_DrawFullBoardAndPiece(benchmark::State& state) {
    openBenchScreen();
    OwnedImage board = createImage(BOARD_COLUMNS, BOARD_ROWS, 0);
    for (int r = 0; r < BOARD_ROWS; ++r)
        for (int c = 0; c < BOARD_COLUMNS; ++c) setPixel(board.get(), c, r, static_cast<Colour>(1 + (r + c) % 5));
    OwnedImage piece = createImage(PIECE_BOX, PIECE_BOX, 0);
    for (int k = 0; k < 4; ++k) setPixel(piece.get(), k, 1, 3);
    for (auto _ : state) {
        drawBoard(board.get());
        drawPiece(piece.get(), 300, 200);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawFullBoardAndPiece);

void BM_DrawSidePanel(benchmark::State& state) {
    openBenchScreen();
    OwnedImage font = buildGameFont();
    OwnedImage next = createImage(PIECE_BOX, PIECE_BOX, 0);
    for (int k = 0; k < 4; ++k) setPixel(next.get(), k, 1, 3);
    for (auto _ : state) {
        drawSidePanel(GameState{123456, 7}, font.get(), next.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawSidePanel);

// The yardsticks: copying the well's pixels (360 x 600) and both panels' (2 x 220 x 600) once.
void BM_PlainCopy(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    OwnedImage from = createImage(width, 600, 0x00123456);
    OwnedImage to = createImage(width, 600, 0);
    for (auto _ : state) {
        std::memcpy(to->pixels, from->pixels, static_cast<size_t>(width) * 600 * sizeof(Colour));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCopy)->Arg(360)->Arg(440)->ArgName("width");

}  // namespace
