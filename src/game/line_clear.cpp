// Line clearing: the search from the bottom, the five-picture flash and the black row, and the
// rows moving down.
#include "game/line_clear.h"

#include "assets/brick.h"

namespace {
constexpr int FLASH_FRAMES = 5;
constexpr int FLASH_FRAME_MS = 100;
constexpr int BLACK_ROW_MS = 50;
// flashShown counts to FLASH_PICTURES while showFlashPicture switches to the black row after
// FLASH_FRAMES. If the two drifted apart, the flash would end before the black row or draw it more
// than once.
static_assert(FLASH_PICTURES == FLASH_FRAMES + 1, "the black row follows the bars");
}  // namespace

int findFullRow(const Board* board) {
    for (int row = BOARD_ROWS - 1; row >= 0; --row) {
        int column = 0;
        while (column < BOARD_COLUMNS && getPixel(board, column, row) != 0) ++column;
        // The scan stops at the first empty cell, so column reaches BOARD_COLUMNS only when every
        // cell of the row is filled.
        if (column == BOARD_COLUMNS) return row;
    }
    return -1;
}

void startRowFlash(RowFlash& flash, int row) {
    flash.row = row;
    flash.shown = 0;
    flash.darkBar = createImage(BOARD_COLUMNS * CELL_SIZE, CELL_SIZE);
    flash.lightBar = createImage(BOARD_COLUMNS * CELL_SIZE, CELL_SIZE);
    const OwnedImage dark = createBrickImage(DARK_GREY_BRICK);
    const OwnedImage light = createBrickImage(LIGHT_GREY_BRICK);
    for (int i = 0; i < BOARD_COLUMNS; ++i) {
        blit(flash.darkBar.get(), CELL_SIZE * i, 0, dark.get(), BlitMode::Copy);
        blit(flash.lightBar.get(), CELL_SIZE * i, 0, light.get(), BlitMode::Copy);
    }
}

void showFlashPicture(RowFlash& flash) {
    const int top = CELL_SIZE * flash.row;
    if (flash.shown < FLASH_FRAMES) {
        // An even count shows the light bar, an odd one the dark: pictures 0, 2 and 4 are light, 1
        // and 3 dark, and count 5 falls through to the black row.
        const Image* bar = flash.shown % 2 == 0 ? flash.lightBar.get() : flash.darkBar.get();
        blit(Screen(), WELL_X, top, bar, BlitMode::Copy);
        ++flash.shown;
        sleepFor(FLASH_FRAME_MS);
        return;
    }
    flash.darkBar.reset();
    flash.lightBar.reset();
    // The far corner is inclusive, hence the - 1 on both axes; without it the box would spill into
    // the right panel and the row below.
    fillBox(Screen(), WELL_X, top, WELL_X + BOARD_COLUMNS * CELL_SIZE - 1, top + CELL_SIZE - 1, BLACK);
    ++flash.shown;
    sleepFor(BLACK_ROW_MS);
}

bool flashShown(const RowFlash& flash) { return flash.shown >= FLASH_PICTURES; }

void removeRow(int row, Board* board) {
    if (row >= 1) {
        // Source and target rows overlap within the Board, so the rows go through a separate
        // image. For row 3, rows 0 to 2 land on 1 to 3.
        const OwnedImage above = createImage(BOARD_COLUMNS, row);
        grabRegion(board, 0, 0, BOARD_COLUMNS - 1, row - 1, above.get());
        blit(board, 0, 1, above.get(), BlitMode::Copy);
    }
    // The copy leaves the old row 0 in place as well as in row 1, so it is emptied here; for row 0
    // this is the whole removal.
    drawLine(board, 0, 0, BOARD_COLUMNS - 1, 0, 0);
}
