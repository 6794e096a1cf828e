// The brick renderer: a bevelled frame and a diagonal gradient, straight from the shade table.
#include "assets/brick.h"

#include <cstdlib>

void drawBrick(Image* target, int x, int y, int colourIndex) {
    if (!target) return;
    const bool known = colourIndex >= 0 && colourIndex < BRICK_COLOUR_COUNT;
    const BrickShade shade = known ? BRICK_COLOURS[colourIndex] : BrickShade{0, 0, 0};
    // The image borrows the stack array for the length of the call, so a brick drawn directly
    // allocates no image.
    Image brick{CELL_SIZE, CELL_SIZE, nullptr};
    Colour pixels[CELL_SIZE * CELL_SIZE];
    brick.pixels = pixels;
    for (int j = 0; j < CELL_SIZE; ++j)
        for (int i = 0; i < CELL_SIZE; ++i) {
            Colour value;
            // Shadow is tested first and so takes the top-right and bottom-left corners. Inside, i
            // + j runs from 2 to 36, at most 17 diagonals from the bright one at 19; dark grey
            // ends at 0x55 - 17 * 4 = 0x11, so no channel borrows from the next.
            if (i == CELL_SIZE - 1 || j == CELL_SIZE - 1)
                value = shade.shadow;
            else if (i == 0 || j == 0)
                value = shade.highlight;
            else
                value = shade.highlight - static_cast<Colour>(std::abs(19 - i - j)) * shade.step;
            pixels[j * CELL_SIZE + i] = value;
        }
    blit(target, x, y, &brick, BlitMode::Copy);
}

OwnedImage createBrickImage(int colourIndex) {
    OwnedImage brick = createImage(CELL_SIZE, CELL_SIZE);
    drawBrick(brick.get(), 0, 0, colourIndex);
    return brick;
}
