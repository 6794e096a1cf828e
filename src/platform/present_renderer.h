// The picture through SDL's renderer, for video drivers without a framebuffer of their own
// (Wayland, the console's KMSDRM), where the window has no surface to draw into.
#pragma once
#include <SDL.h>

#include "platform/graphics.h"
#include "platform/picture.h"

struct RendererPresentation {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // the picture's size, streaming
};

// A renderer for the window, without vertical sync, and its texture; false when the driver
// offers none.
bool openRendererPresentation(SDL_Window* window, int width, int height, RendererPresentation& presentation);
// Uploads the picture's `area` into the texture, then draws the whole window: the texture where
// placePicture puts it, nearest-neighbour, black bars around it.
void presentWithRenderer(RendererPresentation& presentation, const Image& picture, const PixelRect& area);
void closeRendererPresentation(RendererPresentation& presentation);
