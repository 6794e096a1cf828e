// Renders the game's icon for the desktop's icon theme: render_icons OUTDIR NAME SIZE...
// writes OUTDIR/<n>x<n>/apps/NAME.png for each size n, a piece about to drop into a gap of a
// small stack, made of the game's own bricks on a transparent background.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/brick.h"
#include "platform/graphics.h"

namespace {

// Brick colour indices, '.' for no brick: a red piece above the gap it fills, and two pieces of
// three bricks, blue and green, settled below. The third row is full once the red piece drops.
constexpr int GRID = 4;
constexpr const char* PATTERN[GRID] = {
    "333.",
    ".3..",
    "1.22",
    "11.2",
};

struct Rgba {
    double r = 0, g = 0, b = 0;
};

// The icon as RGBA bytes, 0 alpha where there is no brick.
struct Picture {
    int size;
    std::vector<unsigned char> rgba;
    explicit Picture(int n) : size(n), rgba(static_cast<std::size_t>(n) * n * 4, 0) {}
    void set(int x, int y, const Rgba& c) {
        unsigned char* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
        p[0] = static_cast<unsigned char>(std::lround(c.r));
        p[1] = static_cast<unsigned char>(std::lround(c.g));
        p[2] = static_cast<unsigned char>(std::lround(c.b));
        p[3] = 255;
    }
};

// Where target pixel t of an n-pixel brick takes its colour from along one axis of the 20-pixel
// brick, as a span [from, to) in source pixels. The one-pixel light and dark edges stay bands of
// round(n / 20) pixels (at least one), so they stay sharp at every size; the inside, a smooth
// gradient, is the area average of the source pixels it covers. At n = 20 this is the brick itself.
struct Span {
    double from, to;
};
Span sourceSpan(int t, int n) {
    const int edge = std::max(1, static_cast<int>(std::lround(n / static_cast<double>(CELL_SIZE))));
    if (t < edge) return {0, 1};
    if (t >= n - edge) return {CELL_SIZE - 1.0, CELL_SIZE};
    const double inner = CELL_SIZE - 2, scale = inner / (n - 2 * edge);
    return {1 + (t - edge) * scale, 1 + (t - edge + 1) * scale};
}

// The 20 x 20 brick drawn by the game, reduced or enlarged to n x n by the rule above.
std::vector<Rgba> scaledBrick(int colourIndex, int n) {
    Image* brick = createImage(CELL_SIZE, CELL_SIZE, 0);
    drawBrick(brick, 0, 0, colourIndex);
    std::vector<Rgba> out(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Span sx = sourceSpan(x, n), sy = sourceSpan(y, n);
            Rgba sum;
            double area = 0;
            for (int j = static_cast<int>(sy.from); j < sy.to; ++j)
                for (int i = static_cast<int>(sx.from); i < sx.to; ++i) {
                    const double w = (std::min(sx.to, i + 1.0) - std::max(sx.from, double(i))) *
                                     (std::min(sy.to, j + 1.0) - std::max(sy.from, double(j)));
                    const Colour c = static_cast<Colour>(getPixel(brick, i, j));
                    sum.r += w * ((c >> 16) & 0xFF);
                    sum.g += w * ((c >> 8) & 0xFF);
                    sum.b += w * (c & 0xFF);
                    area += w;
                }
            out[static_cast<std::size_t>(y) * n + x] = {sum.r / area, sum.g / area, sum.b / area};
        }
    destroyImage(brick);
    return out;
}

// Whole bricks on whole pixels: a quarter of the icon each up to 32 pixels, below that no room
// to spare; larger icons keep a margin of a sixteenth on each side, as themes' icons do.
Picture renderIcon(int size) {
    const int padding = size >= 48 ? size / 16 : 0;
    const int cell = (size - 2 * padding) / GRID;
    const int origin = (size - GRID * cell) / 2;
    Picture picture(size);
    for (int row = 0; row < GRID; ++row)
        for (int column = 0; column < GRID; ++column) {
            if (PATTERN[row][column] == '.') continue;
            const std::vector<Rgba> brick = scaledBrick(PATTERN[row][column] - '0', cell);
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x)
                    picture.set(origin + column * cell + x, origin + row * cell + y,
                                brick[static_cast<std::size_t>(y) * cell + x]);
        }
    return picture;
}

void putU32(std::vector<unsigned char>& out, unsigned long v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void putChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    putU32(out, data.size());
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
}

// The game's own PNG writer has no alpha; an icon needs it.
bool saveRgbaPng(const Picture& picture, const std::string& path) {
    const int n = picture.size;
    std::vector<unsigned char> raw;
    for (int y = 0; y < n; ++y) {
        raw.push_back(0);  // no filter
        const auto row = picture.rgba.begin() + static_cast<std::ptrdiff_t>(y) * n * 4;
        raw.insert(raw.end(), row, row + n * 4);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putU32(header, static_cast<unsigned long>(n));
    putU32(header, static_cast<unsigned long>(n));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icons OUTDIR NAME SIZE...\n");
        return 2;
    }
    const std::string outDir = argv[1], name = argv[2];
    for (int k = 3; k < argc; ++k) {
        const int size = std::atoi(argv[k]);
        if (size < GRID || size > 1024) {
            std::fprintf(stderr, "render_icons: size %s is not between %d and 1024\n", argv[k], GRID);
            return 2;
        }
        const std::string folder = outDir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string path = folder + "/" + name + ".png";
        if (error || !saveRgbaPng(renderIcon(size), path)) {
            std::fprintf(stderr, "render_icons: could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
