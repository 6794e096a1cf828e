// Finding full rows and clearing them with their flash.
#pragma once
#include "game/board.h"

// The lowest full row, or -1 when no row is full.
int findFullRow(const Board* board);

// A full row's flash: the light and the dark bar by turns in five pictures of 100 ms, then the
// black row for 50 ms. The game shows one picture per pass, so that every pass returns; nothing
// else of the game runs meanwhile.
struct RowFlash {
    int row = -1;                  // the row flashing, -1 while none
    int shown = 0;                 // pictures shown so far
    OwnedImage lightBar, darkBar;  // gone once the black row is shown
};
inline constexpr int FLASH_PICTURES = 6;

// Starts the flash of `row`, building its two bars; nothing is shown yet.
void startRowFlash(RowFlash& flash, int row);
// Draws the flash's next picture straight onto the Screen and pauses for its time.
void showFlashPicture(RowFlash& flash);
// Whether the last picture, the black row, has been shown and its pause is over.
bool flashShown(const RowFlash& flash);
// Removes `row` from the Board, the rows above moving down one and row 0 left empty. The caller
// redraws the well.
void removeRow(int row, Board* board);
