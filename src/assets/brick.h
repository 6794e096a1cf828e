// The shaded brick every cell on the screen is made of.
#pragma once
#include <array>

#include "platform/core/graphics.h"

inline constexpr int CELL_SIZE = 20;
inline constexpr int BRICK_COLOUR_COUNT = 7;

struct BrickShade {
    Colour highlight;  // top and left edge, and the bright diagonal inside
    Colour shadow;     // bottom and right edge
    Colour step;       // taken off the highlight per diagonal away from the bright one
};

// Indexed by brick colour index: 0 dark grey, 1 blue, 2 green, 3 red, 4 magenta, 5 yellow, 6 light grey.
inline constexpr std::array<BrickShade, BRICK_COLOUR_COUNT> BRICK_COLOURS = {{
    {0x00555555, 0x00111111, 0x00040404},
    {0x000000FF, 0x00000080, 0x00000008},
    {0x0000FF00, 0x00008000, 0x00000800},
    {0x00FF0000, 0x00800000, 0x00080000},
    {0x00FF00FE, 0x00800080, 0x00080008},  // FE, not FF: a transparent copy would drop FF00FF pixels
    {0x00FFFF00, 0x00808000, 0x00080800},
    {0x00FFFFFF, 0x00909090, 0x00080808},
}};
// The two greys by name: a full row flashes between them; the light one builds the side panels.
inline constexpr int DARK_GREY_BRICK = 0;
inline constexpr int LIGHT_GREY_BRICK = 6;

// Draws one 20 x 20 brick with its top-left corner at (x, y); an index outside 0..6 draws black.
void drawBrick(Image* target, int x, int y, int colourIndex);
// A 20 x 20 image of one brick, for screens that copy the same brick many times.
OwnedImage createBrickImage(int colourIndex);
