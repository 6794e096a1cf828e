// Line clearing: the search from the bottom, the five-frame flash, and the rows moving down.
#include "game/line_clear.h"

#include "assets/brick.h"

namespace {
constexpr int FLASH_FRAMES = 5;
constexpr int FLASH_FRAME_MS = 100;
constexpr int BLACK_ROW_MS = 50;
}  // namespace

int findFullRow(const Board* board) {
    for (int row = BOARD_ROWS - 1; row >= 0; --row) {
        int column = 0;
        while (column < BOARD_COLUMNS && getPixel(board, column, row) != 0) ++column;
        if (column == BOARD_COLUMNS) return row;
    }
    return -1;
}

void clearRow(int row, Board* board) {
    Image* darkBar = createImage(BOARD_COLUMNS * CELL_SIZE, CELL_SIZE);
    Image* lightBar = createImage(BOARD_COLUMNS * CELL_SIZE, CELL_SIZE);
    Image* dark = createBrickImage(DARK_GREY_BRICK);
    Image* light = createBrickImage(LIGHT_GREY_BRICK);
    for (int i = 0; i < BOARD_COLUMNS; ++i) {
        blit(darkBar, CELL_SIZE * i, 0, dark, BlitMode::Copy);
        blit(lightBar, CELL_SIZE * i, 0, light, BlitMode::Copy);
    }
    destroyImage(dark);
    destroyImage(light);

    const int top = CELL_SIZE * row;
    for (int frame = 0; frame < FLASH_FRAMES; ++frame) {
        blit(Screen(), WELL_X, top, frame % 2 == 0 ? lightBar : darkBar, BlitMode::Copy);
        sleepFor(FLASH_FRAME_MS);
    }
    destroyImage(darkBar);
    destroyImage(lightBar);
    fillBox(Screen(), WELL_X, top, WELL_X + BOARD_COLUMNS * CELL_SIZE - 1, top + CELL_SIZE - 1, BLACK);
    sleepFor(BLACK_ROW_MS);

    if (row >= 1) {
        Image* above = createImage(BOARD_COLUMNS, row);
        grabRegion(board, 0, 0, BOARD_COLUMNS - 1, row - 1, above);
        blit(board, 0, 1, above, BlitMode::Copy);
        destroyImage(above);
    }
    drawLine(board, 0, 0, BOARD_COLUMNS - 1, 0, 0);
}
