// The game's proportional font: built into an image from its constant table, and measured.
#pragma once
#include <string_view>

#include "platform/graphics.h"

// Builds the 1721 x 18 font image (header row, then the glyphs side by side); the caller owns it.
void buildGameFont(Image*& font);
// The advance width of a text in pixels; a code the font has no glyph for counts as the glyph height.
int textWidth(const Image* font, std::string_view text);
