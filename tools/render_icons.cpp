// Renders the game's icon, a piece about to drop into a gap of a small stack, made of the game's
// own bricks. For the desktop's icon theme, on a transparent background:
//   render_icons OUTDIR NAME SIZE...    writes OUTDIR/<n>x<n>/apps/NAME.png for each size n
// For the browser page's manifest, on black, the bricks inside the circle a phone may cut it to:
//   render_icons --page OUTDIR SIZE...  writes OUTDIR/icon-<n>.png
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/brick.h"
#include "platform/core/graphics.h"
#include "platform/headless/headless.h"

#include "command_line.h"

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

// A pixel's colour worked out in fractions, rounded when it is set.
Colour toColour(const Rgba& c) {
    auto channel = [](double v) { return static_cast<Colour>(std::lround(v)); };
    return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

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
    OwnedImage brick = createImage(CELL_SIZE, CELL_SIZE, 0);
    drawBrick(brick.get(), 0, 0, colourIndex);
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
                    const Colour c = static_cast<Colour>(getPixel(brick.get(), i, j));
                    sum.r += w * ((c >> 16) & 0xFF);
                    sum.g += w * ((c >> 8) & 0xFF);
                    sum.b += w * (c & 0xFF);
                    area += w;
                }
            out[static_cast<std::size_t>(y) * n + x] = {sum.r / area, sum.g / area, sum.b / area};
        }
    return out;
}

// Whole bricks on whole pixels: a quarter of the icon each up to 32 pixels, below that no room
// to spare; larger icons keep a margin of a sixteenth on each side, as themes' icons do.
int themeMargin(int size) { return size >= 48 ? size / 16 : 0; }
// A page's icon may be shown cut to a circle of four fifths of its width: the square of bricks
// fits inside it, its corners on the circle.
int pageMargin(int size) { return static_cast<int>(std::ceil(size * (0.5 - 0.4 / std::sqrt(2.0)))); }

// Where there is no brick the image holds `background` (by default the mask colour).
OwnedImage renderIcon(int size, int padding, const Colour* background) {
    const int cell = (size - 2 * padding) / GRID;
    const int origin = (size - GRID * cell) / 2;
    OwnedImage picture = background ? createImage(size, size, *background) : createImage(size, size);
    for (int row = 0; row < GRID; ++row)
        for (int column = 0; column < GRID; ++column) {
            if (PATTERN[row][column] == '.') continue;
            const std::vector<Rgba> brick = scaledBrick(PATTERN[row][column] - '0', cell);
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x)
                    setPixel(picture.get(), origin + column * cell + x, origin + row * cell + y,
                             toColour(brick[static_cast<std::size_t>(y) * cell + x]));
        }
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr char USAGE[] = R"(usage: render_icons OUTDIR NAME SIZE...
       render_icons --page OUTDIR SIZE...
Renders the game's icon at each SIZE to OUTDIR/SIZExSIZE/apps/NAME.png, or with --page the
browser page's icons, on black, to OUTDIR/icon-SIZE.png.
)";
    // --page is the one option; the words after it are read as the words of the plain form are.
    const bool page = argc > 1 && std::string(argv[1]) == "--page";
    if (page)
        takeWords(argc - 1, argv + 1, 2, argc, USAGE);
    else
        takeWords(argc, argv, 3, argc, USAGE);
    const int first = 3;  // the sizes follow OUTDIR and NAME, or --page and OUTDIR
    const std::string outDir = argv[page ? 2 : 1], name = page ? "" : argv[2];
    for (int k = first; k < argc; ++k) {
        const int size = std::atoi(argv[k]);
        if (size < GRID || size > 1024) {
            std::fprintf(stderr, "render_icons: size %s is not between %d and 1024\n", argv[k], GRID);
            return 2;
        }
        const std::string folder =
            page ? outDir : outDir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string path = folder + "/" + (page ? "icon-" + std::to_string(size) : name) + ".png";
        const Colour black = BLACK;
        const OwnedImage icon =
            page ? renderIcon(size, pageMargin(size), &black) : renderIcon(size, themeMargin(size), nullptr);
        const bool saved = !error && (page ? savePng(icon.get(), path) : saveTransparentPng(icon.get(), path));
        if (!saved) {
            std::fprintf(stderr, "render_icons: could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
