// One streaming texture of the picture's size takes only what changed; every present draws the
// whole window anew, as a renderer's back buffer holds nothing from the frame before.
#include "platform/present_renderer.h"

bool openRendererPresentation(SDL_Window* window, int width, int height, RendererPresentation& presentation) {
    // No PRESENTVSYNC: the game presents at most once per refresh itself, and a present that
    // waited for the refresh would hold up its 1 ms passes.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return false;
    SDL_RenderSetVSync(renderer, 0);  // also over a vsync asked for through SDL's hints
    // Pixels as the Screen keeps them; the top byte (a blit's alpha) is ignored.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        SDL_DestroyRenderer(renderer);
        return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    presentation = {renderer, texture};
    return true;
}

void presentWithRenderer(RendererPresentation& presentation, const Image& picture, const PixelRect& area) {
    if (!area.empty()) {
        const SDL_Rect rect{area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1};
        const Colour* first = picture.pixels + static_cast<std::ptrdiff_t>(area.top) * picture.width + area.left;
        SDL_UpdateTexture(presentation.texture, &rect, first, picture.width * 4);
    }
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(presentation.renderer, &width, &height) != 0) return;
    const Placement placement = placePicture(width, height, picture.width, picture.height);
    const SDL_Rect to{placement.x, placement.y, placement.width, placement.height};
    SDL_SetRenderDrawColor(presentation.renderer, 0, 0, 0, 255);
    SDL_RenderClear(presentation.renderer);
    SDL_RenderCopy(presentation.renderer, presentation.texture, nullptr, &to);
    SDL_RenderPresent(presentation.renderer);
}

void closeRendererPresentation(RendererPresentation& presentation) {
    if (presentation.texture) SDL_DestroyTexture(presentation.texture);
    if (presentation.renderer) SDL_DestroyRenderer(presentation.renderer);
    presentation = {};
}
