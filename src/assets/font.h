// The game's proportional font: built into an image from its constant table, and measured.
#pragma once
#include "platform/core/graphics.h"

// Builds the 1721 x 18 font image (header row, then the glyphs side by side). Texts are measured
// with textWidth and drawn with drawText.
OwnedImage buildGameFont();
