// Scaling the picture into a window: integer arithmetic only, so that every presentation (the
// desktop window, fullscreen, the browser's canvas) shows exactly the same pixels.
#include "platform/picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The first window offset (from the placement's edge) that shows source index `index`.
int firstShowing(int index, int placed, int source) {
    // Rounds index * placed / source up, the inverse of the floor that Stepper computes. With 320
    // columns placed over 800, index 1 gives (800 + 319) / 320 = 3: offset 2 still shows column 0,
    // offset 3 is the first to show column 1.
    return static_cast<int>((static_cast<long long>(index) * placed + source - 1) / source);
}

// The pitch is applied before the cast, so it counts in units of window.pixels and not in 32-bit
// pixels.
std::uint32_t* rowOf(const WindowPixels& window, int y) {
    return reinterpret_cast<std::uint32_t*>(window.pixels + static_cast<std::ptrdiff_t>(y) * window.pitch);
}

// Exchanges the lowest and third bytes and leaves the other two alone: 0x11223344 becomes
// 0x11443322.
std::uint32_t swapped(std::uint32_t p) { return (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16; }

// floor(i * source / placed) for i = first, first + 1, ..., without a division per step.
class Stepper {
public:
    // Needs first >= 0 and placed > 0, so that the remainder starts within 0..placed - 1, which
    // next() then maintains.
    Stepper(int first, int source, int placed) : source_(source), placed_(placed) {
        const long long product = static_cast<long long>(first) * source;
        value_ = static_cast<int>(product / placed);
        remainder_ = static_cast<int>(product % placed);
    }
    int next() {
        const int current = value_;
        remainder_ += source_;
        // A loop, since a shrunk picture can skip several source indices in one step. With source
        // 2 and placed 5 the results run 0, 0, 0, 1, 1.
        while (remainder_ >= placed_) {
            remainder_ -= placed_;
            ++value_;
        }
        return current;
    }

private:
    int source_, placed_, value_, remainder_;
};

// Both ends are inclusive and left > right writes nothing; the caller keeps them inside the
// window.
void fillRow(const WindowPixels& window, int y, int left, int right) {
    if (left <= right) std::fill(rowOf(window, y) + left, rowOf(window, y) + right + 1, 0u);
}

}  // namespace

// An empty rectangle must not take part in the min and max, or its meaningless edges would stretch
// the result.
PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The tighter dimension fills the window and the other is rounded to nearest. A 640x480 picture in
// a 1920x1080 window gets height 1080, width 1440 and x = 240.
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

// The right and bottom edges stop just before the next picture column or row begins, so
// neighbouring areas meet without gap or overlap. When shrinking, an area may come out empty
// because no window pixel shows it.
PixelRect windowArea(const Placement& placement, const PixelRect& area, int pictureWidth, int pictureHeight) {
    if (area.empty() || placement.width <= 0) return {};
    return {placement.x + firstShowing(area.left, placement.width, pictureWidth),
            placement.y + firstShowing(area.top, placement.height, pictureHeight),
            placement.x + firstShowing(area.right + 1, placement.width, pictureWidth) - 1,
            placement.y + firstShowing(area.bottom + 1, placement.height, pictureHeight) - 1};
}

// Returns the window rectangle actually written, after clipping, with inclusive edges.
PixelRect copyScaled(const Image& picture, const PixelRect& area, const Placement& placement,
                     const WindowPixels& window) {
    PixelRect out = windowArea(placement, area, picture.width, picture.height);
    out.left = std::max(out.left, 0);
    out.top = std::max(out.top, 0);
    out.right = std::min(out.right, window.width - 1);
    out.bottom = std::min(out.bottom, window.height - 1);
    if (out.empty()) return {};
    const int columns = out.right - out.left + 1;
    const bool oneToOne = placement.width == picture.width && placement.height == picture.height;
    // Which picture column each window column shows, worked out once for the whole copy; the
    // presents of one window size keep the table between them.
    static std::vector<int> sourceColumn;
    // Only the storage outlives a call; the entries are refilled below each time. Being shared, it
    // allows one copy at a time.
    sourceColumn.resize(static_cast<std::size_t>(columns));
    Stepper column(out.left - placement.x, picture.width, placement.width);
    for (int& source : sourceColumn) source = column.next();
    Stepper row(out.top - placement.y, picture.height, placement.height);
    // Matches no real row, so the first row is always built from the picture before any row is
    // duplicated.
    int previousRow = -1;
    for (int y = out.top; y <= out.bottom; ++y) {
        const int sourceRow = row.next();
        std::uint32_t* to = rowOf(window, y) + out.left;
        if (sourceRow == previousRow) {  // enlarged: the same picture row again
            // The row above already holds scaled and, where asked for, swapped pixels.
            std::memcpy(to, rowOf(window, y - 1) + out.left, static_cast<std::size_t>(columns) * 4);
            continue;
        }
        previousRow = sourceRow;
        const Colour* from = picture.pixels + static_cast<std::ptrdiff_t>(sourceRow) * picture.width;
        // At equal sizes the columns are consecutive, so the first table entry locates the whole
        // run.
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
        // With no left bar, placement.x is 0 and the range 0..-1 is empty.
        fillRow(window, y, 0, std::min(placement.x, window.width) - 1);
        fillRow(window, y, std::max(placement.x + placement.width, 0), window.width - 1);
    }
}
