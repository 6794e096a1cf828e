// The well of settled bricks, the falling and the next piece, and the rules that move them.
// Board and pieces are images of brick colour indices, one pixel per cell (0 = empty).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "game/game_state.h"
#include "platform/core/graphics.h"

inline constexpr int BOARD_COLUMNS = 18;
inline constexpr int BOARD_ROWS = 30;
inline constexpr int PIECE_BOX = 4;
inline constexpr int SPAWN_X = 8;
inline constexpr int SPAWN_Y = -4;
inline constexpr int WELL_X = 220;  // Screen pixel of the Board's left edge; its top is at y 0

using Board = Image;       // BOARD_COLUMNS x BOARD_ROWS cells; outside reads -1, which is occupied
using PieceImage = Image;  // the piece's 4 x 4 box; every pixel 0 or the piece's colour

// The Board cell under the box's top-left cell.
struct PiecePosition {
    std::int32_t x = SPAWN_X;
    std::int32_t y = SPAWN_Y;
};

namespace shape_art {
// Turns a picture of the box (rows top to bottom) into the stored order, column by column:
// value n belongs to box column n / 4 and box row n % 4.
constexpr std::array<int, 16> columns(std::array<std::string_view, 4> rows) {
    std::array<int, 16> values{};
    for (int n = 0; n < 16; ++n) values[n] = rows[n % 4][n / 4] == '#' ? 1 : 0;
    return values;
}
}  // namespace shape_art

inline constexpr std::array<std::array<int, 16>, 9> PIECE_SHAPES = {
    shape_art::columns({".#..", ".##.", "..#.", "...."}),  // 0
    shape_art::columns({"..#.", ".##.", ".#..", "...."}),  // 1
    shape_art::columns({"....", ".##.", ".##.", "...."}),  // 2 the square
    shape_art::columns({"..#.", ".##.", "..#.", "...."}),  // 3
    shape_art::columns({"....", ".##.", "..#.", "...."}),  // 4 the three-cell corner
    shape_art::columns({"....", "#...", "###.", "...."}),  // 5
    shape_art::columns({"....", "###.", "#...", "...."}),  // 6
    shape_art::columns({"....", "###.", "....", "...."}),  // 7
    shape_art::columns({"....", "####", "....", "...."}),  // 8
};
static_assert(PIECE_SHAPES[0][4] == 1 && PIECE_SHAPES[0][1] == 0, "stored column by column");

// Points 0 and level 1 for a new game, and its new empty Board.
OwnedImage startNewGame(GameState& state);
void resetPiecePosition(PiecePosition& position);
// A new piece of random colour, shape and one to three quarter turns.
OwnedImage spawnPiece();
// A quarter turn if the turned piece fits at the position; always without a Board.
void rotatePiece(PieceImage* piece, const PiecePosition& position, const Board* board);
// Moves by (dx, dy) if the piece fits there, then keeps it between the walls; true only when
// a move with dy = 1 was refused.
bool movePiece(PiecePosition& position, int dx, int dy, const PieceImage* piece, const Board* board);
// Writes the piece's bricks into the Board; true when the box's top row is at row 0 or above.
bool stampPiece(const PieceImage* piece, int x, int y, Board* board);
// The next piece becomes the current one (copied into it); returns a new next piece to take the
// old one's place.
OwnedImage promoteNextPiece(const PieceImage* next, PieceImage* current);
