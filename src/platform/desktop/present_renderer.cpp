// One streaming texture of the picture's size takes only what changed; every present draws the
// whole window anew, as a renderer's back buffer holds nothing from the frame before. Below 1:1 a
// second texture of the placed size takes the averaged picture instead.
#include "platform/desktop/present_renderer.h"

namespace {

SDL_Texture* createTexture(SDL_Renderer* renderer, int width, int height) {
    // Pixels as the Screen keeps them; the top byte (a blit's alpha) is ignored.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) return nullptr;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    return texture;
}

void upload(SDL_Texture* texture, const PixelRect& area, const std::uint32_t* pixels, int width) {
    if (area.empty()) return;
    const SDL_Rect rect{area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1};
    SDL_UpdateTexture(texture, &rect, pixels + static_cast<std::ptrdiff_t>(area.top) * width + area.left, width * 4);
}

void dropShrunk(RendererPresentation& presentation) {
    SDL_DestroyTexture(presentation.shrunk);
    presentation.shrunk = nullptr;
    presentation.shrunkWidth = presentation.shrunkHeight = 0;
    std::vector<std::uint32_t>().swap(presentation.shrunkPixels);
}

// The shrunk texture for this placement, brought up to date with `area`; nullptr when none can be made.
SDL_Texture* averaged(RendererPresentation& presentation, const Image& picture, PixelRect area,
                      const Placement& placement) {
    RendererPresentation& p = presentation;
    if (!p.shrunk || p.shrunkWidth != placement.width || p.shrunkHeight != placement.height) {
        if (p.shrunk) dropShrunk(p);
        p.shrunk = createTexture(p.renderer, placement.width, placement.height);
        if (!p.shrunk) return nullptr;
        p.shrunkWidth = placement.width;
        p.shrunkHeight = placement.height;
        p.shrunkPixels.assign(static_cast<std::size_t>(placement.width) * placement.height, 0);
        area = {0, 0, picture.width - 1, picture.height - 1};
    }
    const WindowPixels pixels{reinterpret_cast<std::uint8_t*>(p.shrunkPixels.data()), placement.width, placement.height,
                              placement.width * 4, false};
    const PixelRect written = copyScaled(picture, area, {0, 0, placement.width, placement.height}, pixels);
    upload(p.shrunk, written, p.shrunkPixels.data(), placement.width);
    if (!area.empty()) p.textureBehind = true;
    return p.shrunk;
}

}  // namespace

bool openRendererPresentation(SDL_Window* window, int width, int height, RendererPresentation& presentation) {
    // No PRESENTVSYNC: the game presents at most once per refresh itself, and a present that
    // waited for the refresh would hold up its 1 ms passes.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return false;
    SDL_RenderSetVSync(renderer, 0);  // also over a vsync asked for through SDL's hints
    SDL_Texture* texture = createTexture(renderer, width, height);
    if (!texture) {
        SDL_DestroyRenderer(renderer);
        return false;
    }
    presentation = {};
    presentation.renderer = renderer;
    presentation.texture = texture;
    return true;
}

void presentWithRenderer(RendererPresentation& presentation, const Image& picture, const PixelRect& area) {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(presentation.renderer, &width, &height) != 0) return;
    const Placement placement = placePicture(width, height, picture.width, picture.height);
    SDL_Texture* shown = nullptr;
    if (placement.width < picture.width || placement.height < picture.height)
        shown = averaged(presentation, picture, area, placement);
    else if (presentation.shrunk)
        dropShrunk(presentation);  // made anew, whole, when next needed
    if (!shown) {
        const PixelRect whole{0, 0, picture.width - 1, picture.height - 1};
        upload(presentation.texture, presentation.textureBehind ? whole : area, picture.pixels, picture.width);
        presentation.textureBehind = false;
        shown = presentation.texture;
    }
    const SDL_Rect to{placement.x, placement.y, placement.width, placement.height};
    SDL_SetRenderDrawColor(presentation.renderer, 0, 0, 0, 255);
    SDL_RenderClear(presentation.renderer);
    SDL_RenderCopy(presentation.renderer, shown, nullptr, &to);
    SDL_RenderPresent(presentation.renderer);
}

void closeRendererPresentation(RendererPresentation& presentation) {
    if (presentation.shrunk) SDL_DestroyTexture(presentation.shrunk);
    if (presentation.texture) SDL_DestroyTexture(presentation.texture);
    if (presentation.renderer) SDL_DestroyRenderer(presentation.renderer);
    presentation = {};
}
