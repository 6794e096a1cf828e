// Finding full rows and clearing them with their flash.
#pragma once
#include "game/board.h"

// The lowest full row, or -1 when no row is full.
int findFullRow(const Board* board);
// Flashes row `row` on the Screen for 500 ms, blacks it out for 50 ms, and removes it from the
// Board, the rows above moving down one. The caller redraws the well.
void clearRow(int row, Board* board);
