// The picture through SDL's renderer, for video drivers without a framebuffer of their own
// (Wayland, the console's KMSDRM), where the window has no surface to draw into.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/core/graphics.h"
#include "platform/core/picture.h"

struct RendererPresentation {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // the picture's size, streaming
    // Below 1:1 the picture averaged by copyScaled at its placed size, drawn 1:1: the renderer's
    // own filters drop pixels there (linear ones below half size).
    SDL_Texture* shrunk = nullptr;
    int shrunkWidth = 0, shrunkHeight = 0;
    std::vector<std::uint32_t> shrunkPixels;
    bool textureBehind = false;  // `texture` missed changes while the shrunk one was shown
};

// A renderer for the window, without vertical sync, and its texture; false when the driver
// offers none.
bool openRendererPresentation(SDL_Window* window, int width, int height, RendererPresentation& presentation);
// Uploads the picture's `area`, then draws the whole window: the picture where placePicture puts
// it, black bars around it; nearest-neighbour at 1:1 and above, averaged by copyScaled below.
void presentWithRenderer(RendererPresentation& presentation, const Image& picture, const PixelRect& area);
void closeRendererPresentation(RendererPresentation& presentation);
