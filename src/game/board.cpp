// The rules of the falling piece: spawning, the fit test, turning, moving and stamping.
#include "game/board.h"

#include <algorithm>

namespace {

constexpr int PIECE_COLOURS = 5;

int cell(const Image* image, int x, int y) { return static_cast<int>(getPixel(image, x, y)); }

// Quarter turn counter-clockwise on the Screen about the box's centre.
void turnInto(const PieceImage* from, PieceImage* to) {
    // The cell at column 0, row 1 lands at column 1, row 3: the left edge becomes the bottom one.
    // The two images must differ, since cells are still read after others are written.
    for (int k = 0; k < PIECE_BOX; ++k)
        for (int j = 0; j < PIECE_BOX; ++j) setPixel(to, k, j, static_cast<Colour>(cell(from, 3 - j, k)));
}

// Cells beyond the side walls, and everything while the box's top row is above the well, are
// not tested: pieces enter freely and the wall rule brings stray cells back.
bool fits(const PieceImage* piece, int bx, int by, const Board* board) {
    for (int k = 0; k < PIECE_BOX; ++k)
        for (int j = 0; j < PIECE_BOX; ++j) {
            // Row BOARD_ROWS is let through on purpose: it lies just below the board, reads as
            // occupied and so acts as the floor.
            const bool tested = bx + k >= 0 && bx + k <= BOARD_COLUMNS - 1 && by >= 0 && by + j <= BOARD_ROWS;
            const int boardValue = tested ? cell(board, bx + k, by + j) : 0;
            if (boardValue != 0 && cell(piece, k, j) != 0) return false;
        }
    return true;
}

}  // namespace

OwnedImage startNewGame(GameState& state) {
    state.points = 0;
    state.level = 1;
    return createImage(BOARD_COLUMNS, BOARD_ROWS, 0);
}

void resetPiecePosition(PiecePosition& position) {
    position.x = SPAWN_X;
    position.y = SPAWN_Y;
}

OwnedImage spawnPiece() {
    OwnedImage piece = createImage(PIECE_BOX, PIECE_BOX);
    // Colours run from 1 to 5, because 0 marks an empty cell; the two greys never occur in a
    // piece.
    const int colour = randomBelow(PIECE_COLOURS) + 1;
    const int shape = randomBelow(static_cast<int>(PIECE_SHAPES.size()));
    const int turns = randomBelow(3);
    for (int k = 0; k < PIECE_BOX; ++k)
        for (int j = 0; j < PIECE_BOX; ++j)
            setPixel(piece.get(), k, j, PIECE_SHAPES[shape][4 * k + j] == 1 ? static_cast<Colour>(colour) : 0);
    // Each turn goes through this scratch image and is copied back, so the next one starts from
    // the turned piece.
    const OwnedImage turned = createImage(PIECE_BOX, PIECE_BOX);
    for (int i = 0; i < turns + 1; ++i) {
        turnInto(piece.get(), turned.get());
        blit(piece.get(), 0, 0, turned.get(), BlitMode::Copy);
    }
    return piece;
}

void rotatePiece(PieceImage* piece, const PiecePosition& position, const Board* board) {
    const OwnedImage turned = createImage(PIECE_BOX, PIECE_BOX);
    turnInto(piece, turned.get());
    // A refused turn leaves the piece as it was. An accepted one may reach past a side wall, so
    // the game loop follows it with a movePiece by (0, 0), which pulls it back.
    if (!board || fits(turned.get(), position.x, position.y, board)) blit(piece, 0, 0, turned.get(), BlitMode::Copy);
}

bool movePiece(PiecePosition& position, int dx, int dy, const PieceImage* piece, const Board* board) {
    // Only a refused step down counts as a landing; a refused sideways move just leaves the
    // position alone.
    if (!fits(piece, position.x + dx, position.y + dy, board)) return dy == 1;
    position.x += dx;
    position.y += dy;
    // The walls apply to the occupied columns, not to the box. With columns 1 to 2 filled, x = 16
    // puts a brick in column 18, so x becomes 17 - 2 = 15; on the left, x may go down to -1.
    int leftmost = PIECE_BOX, rightmost = -1;
    for (int k = 0; k < PIECE_BOX; ++k)
        for (int j = 0; j < PIECE_BOX; ++j)
            if (cell(piece, k, j) != 0) {
                leftmost = std::min(leftmost, k);
                rightmost = std::max(rightmost, k);
            }
    if (rightmost < 0) return false;
    if (position.x + leftmost < 0) position.x = -leftmost;
    if (position.x + rightmost > BOARD_COLUMNS - 1) position.x = BOARD_COLUMNS - 1 - rightmost;
    return false;
}

bool stampPiece(const PieceImage* piece, int x, int y, Board* board) {
    for (int j = 0; j < PIECE_BOX; ++j)
        for (int k = 0; k < PIECE_BOX; ++k) {
            const int value = cell(piece, k, j);
            const int column = x + k, row = y + j;
            // A piece can land with its box still at y = -1, as the fit test starts at row 0; its
            // bricks above the board are dropped here.
            if (value != 0 && column >= 0 && column < BOARD_COLUMNS && row >= 0 && row < BOARD_ROWS)
                setPixel(board, column, row, static_cast<Colour>(value));
        }
    return y <= 0;
}

OwnedImage promoteNextPiece(const PieceImage* next, PieceImage* current) {
    // The copy is made before the caller's assignment replaces the old next piece, so the source
    // still exists here.
    blit(current, 0, 0, next, BlitMode::Copy);
    return spawnPiece();
}
