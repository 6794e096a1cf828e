// Where the 800 x 600 picture lies in a window of any size, and the scaled copy of a part of it
// into the window's pixels (nearest-neighbour at 1:1 and above, averaged below): the one rule every
// presentation scales by.
#pragma once
#include <cstdint>

#include "platform/core/graphics.h"

// A rectangle of pixels, both corners included; empty when left > right or top > bottom.
struct PixelRect {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return left > right || top > bottom; }
};

PixelRect unite(const PixelRect& a, const PixelRect& b);

// The picture scaled to fit the window with its aspect kept, centred between black bars.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};
Placement placePicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight);

// The window pixels that show the picture's `area`. Where the placement is at least the picture's
// size, window pixel x shows picture column (x - placement.x) * pictureWidth / placement.width,
// rounded down; where it is smaller, window pixel x shows the picture's columns from
// (x - placement.x) * s to (x - placement.x + 1) * s, s = pictureWidth / placement.width, and the area's
// pixels are all those reaching into it. Likewise for rows.
PixelRect windowArea(const Placement& placement, const PixelRect& area, int pictureWidth, int pictureHeight);

// 32-bit window pixels, row by row, `pitch` bytes apart. `swapRedBlue` for windows that keep
// red in the low byte (the browser's canvas).
struct WindowPixels {
    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
    bool swapRedBlue = false;
};

// Copies the picture's `area` into the window where the placement puts it; returns the window
// pixels written, windowArea clipped to the window. Where the placement is smaller than the picture
// in either direction, each of them is the area-weighted average of the picture pixels it shows
// (the bytes averaged, rounded; the top byte 0), so no row or column of the picture is lost.
PixelRect copyScaled(const Image& picture, const PixelRect& area, const Placement& placement,
                     const WindowPixels& window);
// Fills everything outside the placement with black.
void fillBars(const Placement& placement, const WindowPixels& window);
