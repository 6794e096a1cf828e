// The software renderer: images in memory and the drawing primitives on them, shared by every
// backend. A backend only learns that the Screen was drawn on, so that it can show it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/backend.h"
#include "platform/core/check.h"
#include "platform/core/graphics.h"
#include "platform/core/picture.h"

namespace {

// Which images are live, for the checks of programmer errors (check.h). With the checks
// on every image created is known, so that a wrong handle stops at the call that used it; without
// them only a missing image is caught.
#ifdef NDEBUG
bool known(const Image* image) { return image != nullptr; }
void remember(const Image*) {}
bool forget(const Image* image) { return image != nullptr; }
#else
std::unordered_set<const Image*> createdImages;
bool known(const Image* image) { return image && (image == Screen() || createdImages.contains(image)); }
void remember(const Image* image) { createdImages.insert(image); }
// False for an image that createImage did not make or that is gone already.
bool forget(const Image* image) { return createdImages.erase(image) == 1; }
#endif

constexpr Colour RGB = 0x00FFFFFF;  // a colour without its alpha

int toPixel(Coord v) { return static_cast<int>(std::lround(v)); }

// A rectangle given by two corners in any order.
PixelRect corners(Coord x1, Coord y1, Coord x2, Coord y2) {
    const int ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

bool inside(const Image* image, int x, int y) {
    return image && x >= 0 && y >= 0 && x < image->width && y < image->height;
}

// Tells the backend which part of the Screen changed, clipped to it, so that it sends only that.
void noteDrawn(const Image* target, PixelRect area) {
    if (!target || target != Screen()) return;
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, target->width - 1);
    area.bottom = std::min(area.bottom, target->height - 1);
    if (!area.empty()) screenDrawn(area);
}

void plot(Image* target, int x, int y, Colour colour) {
    if (inside(target, x, y)) target->pixels[static_cast<size_t>(y) * target->width + x] = colour;
}

// A font image's header row, read as the raw bytes of its pixel memory: a zero, the first and the
// last code, then one width per code. Checked once here for everyone who reads it.
struct FontHeader {
    const unsigned char* widths = nullptr;  // of the first code onwards
    int first = 0;
    int last = -1;
};

bool readFontHeader(const Image* font, FontHeader& header) {
    CHECK_OR_RETURN(font, "drawing or measuring text needs a font from buildGameFont", false);
    if (!font->pixels || font->height < 2 || font->width < 1) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(font->pixels);
    if (bytes[0] != 0) return false;
    header.widths = bytes + 3;
    header.first = std::min(bytes[1], bytes[2]);
    header.last = std::max(bytes[1], bytes[2]);
    const long headerBytes = static_cast<long>(font->width) * 4;
    if (3 + (header.last - header.first) >= headerBytes) return false;
    long sum = 0;
    for (int c = header.first; c <= header.last; ++c) sum += header.widths[c - header.first];
    return sum <= font->width;
}

}  // namespace

PlatformImage allocateImage(int width, int height, Colour fill) {
    PlatformImage image(new Image);
    image->width = std::max(width, 0);
    image->height = std::max(height, 0);
    const size_t count = static_cast<size_t>(image->width) * image->height;
    image->pixels = new Colour[count > 0 ? count : 1];
    std::fill(image->pixels, image->pixels + count, fill);
    return image;
}

void freeImage(Image* image) {
    if (!image) return;
    delete[] image->pixels;
    delete image;
}

OwnedImage createImage(int width, int height, Colour fill) {
    Image* image = allocateImage(width, height, fill).release();
    remember(image);
    imageCountChanged(1);
    return OwnedImage(image);
}

void destroyImage(Image* image) {
    if (!image) return;
    CHECK_OR_RETURN(forget(image), "destroyImage: not made by createImage, or destroyed twice");
    imageCountChanged(-1);
    freeImage(image);
}

void setPixel(Image* target, Coord x, Coord y, Colour colour) {
    const int px = toPixel(x), py = toPixel(y);
    plot(target, px, py, colour);
    noteDrawn(target, {px, py, px, py});
}

std::int64_t getPixel(const Image* target, Coord x, Coord y) {
    const int px = toPixel(x), py = toPixel(y);
    if (!inside(target, px, py)) return -1;
    return target->pixels[static_cast<size_t>(py) * target->width + px];
}

void drawLine(Image* target, Coord x1, Coord y1, Coord x2, Coord y2, Colour colour) {
    if (!target) return;
    int ax = toPixel(x1), ay = toPixel(y1);
    const int bx = toPixel(x2), by = toPixel(y2);
    if (ay == by || ax == bx) {
        fillBox(target, ax, ay, bx, by, colour);
        return;
    }
    const PixelRect drawn{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
    const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        plot(target, ax, ay, colour);
        if (ax == bx && ay == by) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            ax += sx;
        }
        if (twice <= dx) {
            error += dx;
            ay += sy;
        }
    }
    noteDrawn(target, drawn);
}

void drawBox(Image* target, Coord x1, Coord y1, Coord x2, Coord y2, Colour colour) {
    drawLine(target, x1, y1, x2, y1, colour);
    drawLine(target, x1, y2, x2, y2, colour);
    drawLine(target, x1, y1, x1, y2, colour);
    drawLine(target, x2, y1, x2, y2, colour);
}

void fillBox(Image* target, Coord x1, Coord y1, Coord x2, Coord y2, Colour colour) {
    CHECK_OR_RETURN(known(target), "fillBox: the target is neither the Screen nor a live image");
    const PixelRect box = corners(x1, y1, x2, y2);
    const int left = std::max(box.left, 0), top = std::max(box.top, 0);
    const int right = std::min(box.right, target->width - 1), bottom = std::min(box.bottom, target->height - 1);
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; ++y) {
        Colour* row = target->pixels + static_cast<size_t>(y) * target->width;
        std::fill(row + left, row + right + 1, colour);
    }
    noteDrawn(target, {left, top, right, bottom});
}

namespace {

// The copy behind blit, grabRegion and drawText, which have checked the target and the source.
void copyRect(Image* target, Coord x, Coord y, const Image* source, int sx1, int sy1, int sx2, int sy2, BlitMode mode) {
    if (source->width <= 0 || source->height <= 0) return;
    const PixelRect from = corners(sx1, sy1, sx2, sy2);
    sx1 = std::max(from.left, 0);
    sy1 = std::max(from.top, 0);
    sx2 = std::min(from.right, source->width - 1);
    sy2 = std::min(from.bottom, source->height - 1);
    int tx = toPixel(x), ty = toPixel(y);
    // Clip against the target by trimming the source rectangle.
    if (tx < 0) {
        sx1 -= tx;
        tx = 0;
    }
    if (ty < 0) {
        sy1 -= ty;
        ty = 0;
    }
    sx2 = std::min(sx2, sx1 + (target->width - 1 - tx));
    sy2 = std::min(sy2, sy1 + (target->height - 1 - ty));
    if (sx1 > sx2 || sy1 > sy2) return;
    const int columns = sx2 - sx1 + 1;
    for (int sy = sy1; sy <= sy2; ++sy) {
        const Colour* from = source->pixels + static_cast<size_t>(sy) * source->width + sx1;
        Colour* to = target->pixels + static_cast<size_t>(ty + sy - sy1) * target->width + tx;
        switch (mode) {
        case BlitMode::Copy: std::memmove(to, from, static_cast<size_t>(columns) * sizeof(Colour)); break;
        case BlitMode::Transparent:
            // A select rather than a branch, so the compiler can do many pixels at once.
            for (int i = 0; i < columns; ++i) {
                const Colour p = from[i] & RGB;
                to[i] = p == (MASK_COLOUR & RGB) ? to[i] : p;
            }
            break;
        case BlitMode::Xor:
            for (int i = 0; i < columns; ++i) to[i] ^= from[i];
            break;
        }
    }
    noteDrawn(target, {tx, ty, tx + columns - 1, ty + sy2 - sy1});
}

}  // namespace

void grabRegion(const Image* source, Coord x1, Coord y1, Coord x2, Coord y2, Image* destination) {
    CHECK_OR_RETURN(source && known(destination), "grabRegion: no source, or a destination that is not live");
    const PixelRect region = corners(x1, y1, x2, y2);
    if (!inside(source, region.left, region.top) || !inside(source, region.right, region.bottom)) return;
    copyRect(destination, 0, 0, source, region.left, region.top, region.right, region.bottom, BlitMode::Copy);
}

void blit(Image* target, Coord x, Coord y, const Image* source, BlitMode mode) {
    CHECK_OR_RETURN(source, "blit: no source image");
    blit(target, x, y, source, 0, 0, source->width - 1, source->height - 1, mode);
}

void blit(Image* target, Coord x, Coord y, const Image* source, int sx1, int sy1, int sx2, int sy2, BlitMode mode) {
    CHECK_OR_RETURN(known(target) && source, "blit: no source, or a target that is neither the Screen nor live");
    copyRect(target, x, y, source, sx1, sy1, sx2, sy2, mode);
}

int drawText(Image* target, Coord x, Coord y, std::string_view text, const Image* font) {
    int pen = toPixel(x);
    CHECK_OR_RETURN(known(target), "drawText: the target is neither the Screen nor a live image", pen);
    FontHeader header;
    if (!readFontHeader(font, header)) return pen;
    const int glyphHeight = font->height - 1;
    const int top = toPixel(y);
    int offsets[256] = {};
    for (int c = header.first, x0 = 0; c <= header.last; ++c) {
        offsets[c] = x0;
        x0 += header.widths[c - header.first];
    }
    for (const char ch : text) {
        if (pen >= target->width) break;
        const int c = static_cast<unsigned char>(ch);
        if (c < header.first || c > header.last) {
            pen += glyphHeight;
            continue;
        }
        const int width = header.widths[c - header.first];
        if (width > 0)
            copyRect(target, pen, top, font, offsets[c], 1, offsets[c] + width - 1, glyphHeight, BlitMode::Transparent);
        pen += width;
    }
    return pen;
}

int textWidth(const Image* font, std::string_view text) {
    FontHeader header;
    if (text.empty() || !readFontHeader(font, header)) return 0;
    int advance = 0;
    for (const char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        advance += c < header.first || c > header.last ? font->height - 1 : header.widths[c - header.first];
    }
    return advance;
}
