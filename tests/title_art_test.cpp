// Checks the title art and the highscore banner against the screen layout they have to fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "menu/highscore_banner.h"
#include "menu/title_art.h"

namespace {

// The art is stored row by row, so the index is row times the column count plus column. Nothing
// checks the range, and callers keep both inside the grid.
int cell(int row, int column) { return TITLE_ART[row * TITLE_ART_COLUMNS + column]; }

// The black cells as the texts and the panel need them, written out independently of the art.
std::set<std::pair<int, int>> layoutBlackCells() {
    struct Run {
        int row, first, last;
    };
    // Each run is a row with its first and last column, both inclusive: {12, 9, 11} covers three
    // cells. The runs add up to 140 cells.
    const Run keyHelp[] = {
        {12, 9, 11}, {12, 15, 16}, {13, 5, 16}, {14, 3, 16}, {15, 3, 16}, {16, 4, 15}, {17, 4, 15},
        {18, 3, 15}, {19, 3, 15},  {20, 3, 15}, {21, 3, 16}, {22, 4, 15}, {23, 4, 7},  {23, 13, 14},
    };
    std::set<std::pair<int, int>> cells;
    for (const Run& run : keyHelp)
        for (int column = run.first; column <= run.last; ++column) cells.insert({run.row, column});
    // The panel is 9 rows by 11 columns, 99 cells. It starts at column 23, right of every run
    // above, so no cell is shared.
    for (int row = 16; row <= 24; ++row)
        for (int column = 23; column <= 33; ++column) cells.insert({row, column});
    return cells;
}

constexpr int BANNER_ROW_BYTES = 30;
constexpr int BANNER_WIDTH = 240;
constexpr int BANNER_HEIGHT = 35;

// Skips the two header bytes, then takes the lowest bit of a byte as its leftmost pixel. For x
// 238, y 0 that is element 2 + 29 = 31, bit 6.
bool bannerPixel(int x, int y) { return (HIGHSCORE_BANNER[2 + y * BANNER_ROW_BYTES + x / 8] >> (x % 8)) & 1; }

}  // namespace

TEST(TitleArt, BlackCellsAreExactlyTheKeyHelpAndThePanel) {
    const auto expected = layoutBlackCells();
    // Checks the expected list itself, 140 + 99 cells, before the art is measured against it.
    ASSERT_EQ(expected.size(), 239u);
    int black = 0;
    for (int row = 0; row < TITLE_ART_ROWS; ++row)
        for (int column = 0; column < TITLE_ART_COLUMNS; ++column) {
            const bool isBlack = cell(row, column) == -1;
            EXPECT_EQ(isBlack, expected.count({row, column}) == 1) << "row " << row << ", column " << column;
            black += isBlack;
        }
    // The loop visits only cells inside the grid. An expected cell beyond its edge would go
    // unnoticed there, but leaves this total short.
    EXPECT_EQ(black, 239);
}

TEST(TitleArt, WordAreaIsBricksInEveryLetterColour) {
    const auto black = layoutBlackCells();
    std::set<int> colours;
    for (int row = 3; row <= 12; ++row)
        for (int column = 1; column <= 31; ++column) {
            // Row 12 is shared with the first key help runs, whose black cells hold -1 and would
            // fail the range check.
            if (black.count({row, column})) continue;
            const int value = cell(row, column);
            EXPECT_GE(value, 0) << "row " << row << ", column " << column;
            EXPECT_LE(value, 6) << "row " << row << ", column " << column;
            if (row <= 9) colours.insert(value);  // the frame starts at row 11
        }
    EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(HighscoreBanner, HeaderGivesLastByteOfARowAndLastRow) {
    ASSERT_EQ(HIGHSCORE_BANNER.size(), 2u + BANNER_HEIGHT * BANNER_ROW_BYTES);
    EXPECT_EQ(HIGHSCORE_BANNER[0], 29);
    EXPECT_EQ(HIGHSCORE_BANNER[1], 34);
    // bannerPixel reads only bits 0 to 7, so a value outside a byte would not show up in the pixel
    // tests.
    for (size_t i = 2; i < HIGHSCORE_BANNER.size(); ++i) {
        EXPECT_GE(HIGHSCORE_BANNER[i], 0) << "byte " << i;
        EXPECT_LE(HIGHSCORE_BANNER[i], 255) << "byte " << i;
    }
}

TEST(HighscoreBanner, PixelsSpanColumns0To238AndEveryRow) {
    // Both start outside the banner, so the first set pixel replaces them and an empty banner
    // fails the checks below.
    int left = BANNER_WIDTH, right = -1;
    for (int y = 0; y < BANNER_HEIGHT; ++y) {
        bool rowUsed = false;
        for (int x = 0; x < BANNER_WIDTH; ++x)
            if (bannerPixel(x, y)) {
                rowUsed = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        EXPECT_TRUE(rowUsed) << "row " << y;
    }
    EXPECT_EQ(left, 0);
    // Column 239, bit 7 of each row's last byte, stays clear.
    EXPECT_EQ(right, 238);
}

// Hollow letters: a filled stroke would show up as a 2 x 2 block of set pixels.
TEST(HighscoreBanner, OutlinesAreOnePixelWide) {
    for (int y = 0; y + 1 < BANNER_HEIGHT; ++y)
        for (int x = 0; x + 1 < BANNER_WIDTH; ++x)
            EXPECT_FALSE(bannerPixel(x, y) && bannerPixel(x + 1, y) && bannerPixel(x, y + 1) &&
                         bannerPixel(x + 1, y + 1))
                << "x " << x << ", y " << y;
}
