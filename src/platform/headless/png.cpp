// Saving an image as a PNG, for the tools that show the game's screens and icons, and for tests.
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "platform/headless/headless.h"

namespace {

// Shifts of 24, 16, 8 and 0 put the most significant byte first, as PNG wants its integers: a
// width of 640 goes out as 0, 0, 2, 128.
void putU32(std::vector<unsigned char>& out, unsigned long v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// The length counts the data alone, but the checksum covers type and data, so `start` is taken
// after the length is in. `type` must have four characters to read.
void putChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    putU32(out, data.size());
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
}

// Colour type 2 (RGB), or 6 (RGBA) with the mask colour's pixels fully transparent.
bool writePng(const Image* image, const std::string& path, bool transparentMask) {
    if (!image || image->width <= 0 || image->height <= 0) return false;
    const int channels = transparentMask ? 4 : 3;
    std::vector<unsigned char> raw;
    // Each row is one filter byte and its pixels: 3 wide with transparency makes 1 + 4 * 3 = 13
    // bytes.
    raw.reserve(static_cast<size_t>(image->height) * (1 + static_cast<size_t>(channels) * image->width));
    for (int y = 0; y < image->height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < image->width; ++x) {
            const Colour p = image->pixels[static_cast<size_t>(y) * image->width + x];
            // Masked pixels lose their colour as well as their opacity: all four bytes become 0.
            const bool clear = transparentMask && p == MASK_COLOUR;
            raw.push_back(clear ? 0 : static_cast<unsigned char>(p >> 16));
            raw.push_back(clear ? 0 : static_cast<unsigned char>(p >> 8));
            raw.push_back(clear ? 0 : static_cast<unsigned char>(p));
            if (transparentMask) raw.push_back(clear ? 0 : 255);
        }
    }
    // The bound is the worst case, so the packed data always fits; compress2 then sets
    // `packedSize` to the real length, and the resize cuts off the unused tail.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putU32(header, static_cast<unsigned long>(image->width));
    putU32(header, static_cast<unsigned long>(image->height));
    header.insert(header.end(), {8, static_cast<unsigned char>(transparentMask ? 6 : 2), 0, 0, 0});
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    // Opened only once everything is packed, so a refused image or a failed compression leaves an
    // existing file as it was.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closing comes first in the test, so the file is closed even after a short write; buffered
    // bytes may also fail only here.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool savePng(const Image* image, const std::string& path) { return writePng(image, path, false); }
bool saveTransparentPng(const Image* image, const std::string& path) { return writePng(image, path, true); }
