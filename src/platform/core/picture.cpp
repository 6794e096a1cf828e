// Scaling the picture into a window: integer arithmetic only, so that every presentation (the
// desktop window, fullscreen, the renderer's texture, the browser's canvas) shows exactly the same
// pixels. At 1:1 and above each window pixel is the picture pixel it lies on; below, the average of
// those it covers, so that a small window or a phone loses no row or column of the font.
#include "platform/core/picture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The first window offset (from the placement's edge) that shows source index `index`.
int firstShowing(int index, int placed, int source) {
    return static_cast<int>((static_cast<long long>(index) * placed + source - 1) / source);
}

std::uint32_t* rowOf(const WindowPixels& window, int y) {
    return reinterpret_cast<std::uint32_t*>(window.pixels + static_cast<std::ptrdiff_t>(y) * window.pitch);
}

std::uint32_t swapped(std::uint32_t p) { return (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16; }

// floor(i * source / placed) for i = first, first + 1, ..., without a division per step.
class Stepper {
public:
    Stepper(int first, int source, int placed) : source_(source), placed_(placed) {
        const long long product = static_cast<long long>(first) * source;
        value_ = static_cast<int>(product / placed);
        remainder_ = static_cast<int>(product % placed);
    }
    int next() {
        const int current = value_;
        remainder_ += source_;
        while (remainder_ >= placed_) {
            remainder_ -= placed_;
            ++value_;
        }
        return current;
    }

private:
    int source_, placed_, value_, remainder_;
};

void fillRow(const WindowPixels& window, int y, int left, int right) {
    if (left <= right) std::fill(rowOf(window, y) + left, rowOf(window, y) + right + 1, 0u);
}

// Which picture pixels each window pixel along one axis takes, and by how much. Shrunk, window
// pixel i covers picture indices i * source / placed to (i + 1) * source / placed: weights in
// units of 1 / placed of a picture pixel, `source` in all. Otherwise the one pixel it lies on.
struct Axis {
    std::vector<int> first;  // the first picture index of each window pixel
    std::vector<int> start;  // where each window pixel's weights begin in `weights`; one more at the end
    std::vector<int> weights;
    int total = 1;
};

void buildAxis(Axis& axis, int from, int count, int source, int placed) {
    axis.first.clear();
    axis.start.clear();
    axis.weights.clear();
    const bool shrunk = placed < source;
    axis.total = shrunk ? source : 1;
    for (int i = from; i < from + count; ++i) {
        axis.start.push_back(static_cast<int>(axis.weights.size()));
        if (!shrunk) {
            axis.first.push_back(static_cast<int>(static_cast<long long>(i) * source / placed));
            axis.weights.push_back(1);
            continue;
        }
        const long long begin = static_cast<long long>(i) * source, end = begin + source;
        const int first = static_cast<int>(begin / placed), last = static_cast<int>((end - 1) / placed);
        axis.first.push_back(first);
        for (int k = first; k <= last; ++k)
            axis.weights.push_back(static_cast<int>(std::min(static_cast<long long>(k + 1) * placed, end) -
                                                    std::max(static_cast<long long>(k) * placed, begin)));
    }
    axis.start.push_back(static_cast<int>(axis.weights.size()));
}

// One picture row averaged across: red, green and blue sums for each window column.
void sumAcross(const Colour* row, const Axis& columns, std::vector<std::uint32_t>& sums) {
    const std::size_t count = columns.first.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t red = 0, green = 0, blue = 0;
        const Colour* from = row + columns.first[i];
        for (int k = columns.start[i]; k < columns.start[i + 1]; ++k, ++from) {
            const auto weight = static_cast<std::uint32_t>(columns.weights[static_cast<std::size_t>(k)]);
            red += weight * (*from >> 16 & 0xFFu);
            green += weight * (*from >> 8 & 0xFFu);
            blue += weight * (*from & 0xFFu);
        }
        sums[3 * i] = red;
        sums[3 * i + 1] = green;
        sums[3 * i + 2] = blue;
    }
}

// The window's `out` below 1:1: every pixel the area-weighted average of the picture pixels it
// covers, rounded to the nearest byte.
void copyAveraged(const Image& picture, const PixelRect& out, const Placement& placement, const WindowPixels& window) {
    // Kept between presents, as the tables of one window size are the same each time.
    static Axis columns, rows;
    static std::vector<std::uint32_t> across, sums;
    buildAxis(columns, out.left - placement.x, out.right - out.left + 1, picture.width, placement.width);
    buildAxis(rows, out.top - placement.y, out.bottom - out.top + 1, picture.height, placement.height);
    const std::size_t count = columns.first.size();
    across.resize(3 * count);
    sums.resize(3 * count);
    // A division by the total weight, as a multiplication: exact for every sum of 8-bit values
    // while the total stays below 2^20 (the picture's 800 x 600 give 480000).
    const auto total = static_cast<std::uint64_t>(columns.total) * static_cast<std::uint64_t>(rows.total);
    const std::uint64_t reciprocal = (std::uint64_t{1} << 48) / total + 1, half = total / 2;
    const auto average = [&](std::uint32_t sum) {
        return static_cast<std::uint32_t>(((sum + half) * reciprocal) >> 48);
    };
    int summedRow = -1;  // the picture row in `across`: neighbouring window rows share one
    for (std::size_t j = 0; j < rows.first.size(); ++j) {
        std::fill(sums.begin(), sums.end(), 0u);
        int sourceRow = rows.first[j];
        for (int k = rows.start[j]; k < rows.start[j + 1]; ++k, ++sourceRow) {
            if (sourceRow != summedRow) {
                sumAcross(picture.pixels + static_cast<std::ptrdiff_t>(sourceRow) * picture.width, columns, across);
                summedRow = sourceRow;
            }
            const auto weight = static_cast<std::uint32_t>(rows.weights[static_cast<std::size_t>(k)]);
            for (std::size_t i = 0; i < 3 * count; ++i) sums[i] += weight * across[i];
        }
        std::uint32_t* to = rowOf(window, out.top + static_cast<int>(j)) + out.left;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t red = average(sums[3 * i]), green = average(sums[3 * i + 1]),
                                blue = average(sums[3 * i + 2]);
            to[i] = window.swapRedBlue ? blue << 16 | green << 8 | red : red << 16 | green << 8 | blue;
        }
    }
}

// The window pixels along one axis that show picture indices `first` to `last`: shrunk, every one
// whose area reaches into them; otherwise those that lie on them.
std::pair<int, int> showing(int first, int last, int placed, int source) {
    const int from = placed < source ? static_cast<int>(static_cast<long long>(first) * placed / source)
                                     : firstShowing(first, placed, source);
    return {from, firstShowing(last + 1, placed, source) - 1};
}

}  // namespace

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Placement placePicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight) {
    if (windowWidth <= 0 || windowHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
    Placement p;
    // Compared as cross products, so that 4:3 windows get no bar at all.
    if (static_cast<long long>(windowWidth) * pictureHeight <= static_cast<long long>(windowHeight) * pictureWidth) {
        p.width = windowWidth;
        p.height =
            static_cast<int>((static_cast<long long>(windowWidth) * pictureHeight + pictureWidth / 2) / pictureWidth);
    } else {
        p.height = windowHeight;
        p.width =
            static_cast<int>((static_cast<long long>(windowHeight) * pictureWidth + pictureHeight / 2) / pictureHeight);
    }
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    return p;
}

PixelRect windowArea(const Placement& placement, const PixelRect& area, int pictureWidth, int pictureHeight) {
    if (area.empty() || placement.width <= 0) return {};
    const auto [left, right] = showing(area.left, area.right, placement.width, pictureWidth);
    const auto [top, bottom] = showing(area.top, area.bottom, placement.height, pictureHeight);
    return {placement.x + left, placement.y + top, placement.x + right, placement.y + bottom};
}

PixelRect copyScaled(const Image& picture, const PixelRect& area, const Placement& placement,
                     const WindowPixels& window) {
    PixelRect out = windowArea(placement, area, picture.width, picture.height);
    out.left = std::max(out.left, 0);
    out.top = std::max(out.top, 0);
    out.right = std::min(out.right, window.width - 1);
    out.bottom = std::min(out.bottom, window.height - 1);
    if (out.empty()) return {};
    if (placement.width < picture.width || placement.height < picture.height) {
        copyAveraged(picture, out, placement, window);
        return out;
    }
    const int columns = out.right - out.left + 1;
    const bool oneToOne = placement.width == picture.width && placement.height == picture.height;
    // Which picture column each window column shows, worked out once for the whole copy; the
    // presents of one window size keep the table between them.
    static std::vector<int> sourceColumn;
    sourceColumn.resize(static_cast<std::size_t>(columns));
    Stepper column(out.left - placement.x, picture.width, placement.width);
    for (int& source : sourceColumn) source = column.next();
    Stepper row(out.top - placement.y, picture.height, placement.height);
    int previousRow = -1;
    for (int y = out.top; y <= out.bottom; ++y) {
        const int sourceRow = row.next();
        std::uint32_t* to = rowOf(window, y) + out.left;
        if (sourceRow == previousRow) {  // enlarged: the same picture row again
            std::memcpy(to, rowOf(window, y - 1) + out.left, static_cast<std::size_t>(columns) * 4);
            continue;
        }
        previousRow = sourceRow;
        const Colour* from = picture.pixels + static_cast<std::ptrdiff_t>(sourceRow) * picture.width;
        if (oneToOne && !window.swapRedBlue) {
            std::memcpy(to, from + sourceColumn[0], static_cast<std::size_t>(columns) * 4);
        } else if (window.swapRedBlue) {
            for (int i = 0; i < columns; ++i) to[i] = swapped(from[sourceColumn[static_cast<std::size_t>(i)]]);
        } else {
            for (int i = 0; i < columns; ++i) to[i] = from[sourceColumn[static_cast<std::size_t>(i)]];
        }
    }
    return out;
}

void fillBars(const Placement& placement, const WindowPixels& window) {
    for (int y = 0; y < window.height; ++y) {
        if (y < placement.y || y >= placement.y + placement.height) {
            fillRow(window, y, 0, window.width - 1);
            continue;
        }
        fillRow(window, y, 0, std::min(placement.x, window.width) - 1);
        fillRow(window, y, std::max(placement.x + placement.width, 0), window.width - 1);
    }
}
