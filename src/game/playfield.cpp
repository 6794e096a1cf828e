// The playfield display: well, pieces and side panels, each drawn from its arguments alone.
#include "game/playfield.h"

#include <array>
#include <cstdio>
#include <string>

#include "assets/brick.h"

namespace {

// The first pixel column right of the well, which ends at 579.
constexpr int RIGHT_PANEL_X = 580;
constexpr int PANEL_COLUMNS = 11;
constexpr int PANEL_ROWS = 30;
// The six rows of CHEVRON_PATTERN fill panel rows 24 to 29, the last of PANEL_ROWS; a larger
// pattern or an earlier start has to keep r - CHEVRON_FIRST_ROW within 0 to 5.
constexpr int CHEVRON_FIRST_ROW = 24;
constexpr Colour FRAME_SHADE = 0x00888888;

// All four edges belong to the box, so 640 to 739 is 100 pixels wide.
struct InfoBox {
    int left, top, right, bottom;
};
constexpr InfoBox PREVIEW_BOX{640, 40, 739, 139};
constexpr InfoBox POINTS_BOX{640, 180, 739, 219};
constexpr InfoBox LEVEL_BOX{640, 260, 739, 299};

void drawInfoBox(const InfoBox& box) {
    Image* screen = Screen();
    fillBox(screen, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, BLACK);
    drawBox(screen, box.left, box.top, box.right, box.bottom, WHITE);
    // Drawn after the white frame, because these two lines replace its bottom and right edges with
    // the darker shade.
    drawLine(screen, box.left, box.bottom, box.right, box.bottom, FRAME_SHADE);
    drawLine(screen, box.right, box.top, box.right, box.bottom, FRAME_SHADE);
}

std::string zeroPadded(unsigned value, int digits) {
    // Room for 15 characters and the closing zero; the longest use here is ten digits. snprintf
    // would cut off anything longer.
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", digits, value);
    return text;
}

// Levels beyond five cycle through the five piece colours again.
int levelColour(int level) {
    while (level > 5) level -= 5;
    // Level 7 gives 2 and level 10 gives 5. A plain remainder would turn 5 and 10 into 0, which is
    // not a piece colour.
    return level;
}

}  // namespace

void drawBoard(const Board* board) {
    // Slot 0 stays empty so that a cell's value is directly its brick's index.
    std::array<OwnedImage, 6> bricks{};
    for (int k = 1; k <= 5; ++k) bricks[k] = createBrickImage(k);
    Image* screen = Screen();
    fillBox(screen, WELL_X, 0, WELL_X + BOARD_COLUMNS * CELL_SIZE - 1, BOARD_ROWS * CELL_SIZE - 1, BLACK);
    for (int r = 0; r < BOARD_ROWS; ++r)
        for (int c = 0; c < BOARD_COLUMNS; ++c) {
            // Values outside 1 to 5 draw nothing and leave the cell black; the range check also
            // keeps the index within bricks.
            const auto v = getPixel(board, c, r);
            // The well was just cleared to 0, so the exclusive-or leaves exactly the brick.
            if (v >= 1 && v <= 5) blit(screen, WELL_X + CELL_SIZE * c, CELL_SIZE * r, bricks[v].get(), BlitMode::Xor);
        }
}

void drawPiece(const PieceImage* piece, int x, int y) {
    const int size = PIECE_BOX * CELL_SIZE;
    // The bricks are put together off the Screen first, so the whole piece can be clipped at the
    // top edge with a single blit.
    const OwnedImage picture = createImage(size, size);
    for (int r = 0; r < PIECE_BOX; ++r)
        for (int c = 0; c < PIECE_BOX; ++c) {
            const auto v = getPixel(piece, c, r);
            if (v != 0) drawBrick(picture.get(), CELL_SIZE * c, CELL_SIZE * r, static_cast<int>(v));
        }
    // A piece partly above the Screen loses its upper rows: at y = -20 the picture is copied from
    // its row 20 on, to Screen row 0. A piece wholly above takes the other branch and lands
    // outside the Screen.
    if (y > -size && y < 0)
        blit(Screen(), x, 0, picture.get(), 0, -y, size - 1, size - 1, BlitMode::Transparent);
    else
        blit(Screen(), x, y, picture.get(), BlitMode::Transparent);
}

void drawSidePanel(GameState state, const Image* font, const PieceImage* next) {
    const OwnedImage grey = createBrickImage(LIGHT_GREY_BRICK);
    const OwnedImage levelBrick = createBrickImage(levelColour(state.level));
    const OwnedImage panel = createImage(PANEL_COLUMNS * CELL_SIZE, PANEL_ROWS * CELL_SIZE);
    for (int r = 0; r < PANEL_ROWS; ++r)
        for (int c = 0; c < PANEL_COLUMNS; ++c) {
            // The row test must come first, since for rows 0 to 23 the pattern index would be
            // negative.
            const bool chevron = r >= CHEVRON_FIRST_ROW && CHEVRON_PATTERN[r - CHEVRON_FIRST_ROW][c] == 1;
            blit(panel.get(), CELL_SIZE * c, CELL_SIZE * r, chevron ? levelBrick.get() : grey.get(), BlitMode::Copy);
        }
    Image* screen = Screen();
    // The panels are opaque and cover the earlier boxes and text, so they go first, then the
    // boxes, then what stands in them.
    blit(screen, 0, 0, panel.get(), BlitMode::Copy);
    blit(screen, RIGHT_PANEL_X, 0, panel.get(), BlitMode::Copy);

    drawInfoBox(PREVIEW_BOX);
    drawInfoBox(POINTS_BOX);
    drawInfoBox(LEVEL_BOX);
    drawText(screen, 665, 42, "Vorschau", font);
    drawPiece(next, 650, 56);
    drawText(screen, 675, 182, "Punkte", font);
    // Ten digits are enough for the largest 32-bit unsigned value, 4294967295, so the number keeps
    // its width as the points grow.
    drawText(screen, 650, 202, zeroPadded(static_cast<unsigned>(state.points), 10), font);
    drawText(screen, 675, 262, "Stufe", font);
    // Two digits cover levels 1 to 10: level 7 shows as 07.
    drawText(screen, 685, 282, zeroPadded(state.level, 2), font);
}
