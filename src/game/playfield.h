// Drawing a game onto the Screen: the well with its settled bricks, a piece, and the side panels.
#pragma once
#include <array>
#include <string_view>

#include "game/board.h"
#include "game/game_state.h"

namespace chevron_art {
constexpr std::array<std::array<int, 11>, 6> rows(std::array<std::string_view, 6> picture) {
    std::array<std::array<int, 11>, 6> values{};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 11; ++c) values[r][c] = picture[r][c] == '#' ? 1 : 0;
    return values;
}
}  // namespace chevron_art

// Two nested chevrons at the foot of each side panel, in the level's colour.
inline constexpr std::array<std::array<int, 11>, 6> CHEVRON_PATTERN = chevron_art::rows({
    ".....#.....",
    "....#.#....",
    "...#...#...",
    "..#..#..#..",
    ".#..#.#..#.",
    "#..#...#..#",
});

// Clears the well (x 220..579) and draws every settled brick of the Board.
void drawBoard(const Board* board);
// Draws the piece's bricks with its box's top-left corner at Screen pixel (x, y); empty cells
// and whatever lies above the Screen's top edge are left out.
void drawPiece(const PieceImage* piece, int x, int y);
// Both side panels, and on the right one the preview, the points and the level.
void drawSidePanel(GameState state, const Image* font, const PieceImage* next);
