// The font table as buildGameFont reads it: its records, the fixed glyphs, and the lines every
// glyph keeps (baseline, capital height, x-height, descenders, accents).
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "assets/font_glyphs.h"

namespace {

constexpr int RECORD_SIZE = 2 + FONT_GLYPH_ROWS;

struct Glyph {
    int code;
    int width;
    std::array<int, FONT_GLYPH_ROWS> rows;
};

Glyph glyph(int code) {
    const std::size_t at = 2 + static_cast<std::size_t>(code - FONT_FIRST_CODE) * RECORD_SIZE;
    Glyph g{FONT_GLYPHS[at], FONT_GLYPHS[at + 1], {}};
    for (int r = 0; r < FONT_GLYPH_ROWS; ++r) g.rows[r] = FONT_GLYPHS[at + 2 + r];
    return g;
}

int topInkRow(const Glyph& g) {
    for (int r = 0; r < FONT_GLYPH_ROWS; ++r)
        if (g.rows[r] != 0) return r;
    return -1;
}

int bottomInkRow(const Glyph& g) {
    for (int r = FONT_GLYPH_ROWS - 1; r >= 0; --r)
        if (g.rows[r] != 0) return r;
    return -1;
}

bool inkBetween(const Glyph& g, int firstRow, int lastRow) {
    for (int r = firstRow; r <= lastRow; ++r)
        if (g.rows[r] != 0) return true;
    return false;
}

int code(char c) { return static_cast<unsigned char>(c); }

}  // namespace

// Widths the screens' layout was measured with, in case the width table and the art drift together.
TEST(FontGlyphs, WidthsTheLayoutWasMeasuredWith) {
    const std::pair<int, int> known[] = {{' ', 6},   {'0', 8},   {'1', 7},   {'9', 8},  {'A', 9},  {'W', 13},
                                         {'P', 7},   {'l', 5},   {0xA0, 5},  {0xA1, 3}, {0xAD, 2}, {0xB7, 4},
                                         {0x89, 14}, {0x8C, 14}, {0xC6, 14}, {0xFF, 7}};
    for (auto [c, width] : known) EXPECT_EQ(glyph(c).width, width) << c;
}

// Column 0 stays blank, so a glyph never touches the one before it.
TEST(FontGlyphs, TheFirstColumnOfEveryGlyphIsBlank) {
    for (int c = 32; c <= 255; ++c) {
        const Glyph g = glyph(c);
        for (int r = 0; r < FONT_GLYPH_ROWS; ++r) EXPECT_EQ(g.rows[r] & 1, 0) << "code " << c << ", row " << r;
    }
}

TEST(FontGlyphs, UnassignedCodesCopyTheQuestionMark) {
    const Glyph question = glyph('?');
    ASSERT_EQ(question.width, 7);
    ASSERT_NE(topInkRow(question), -1);
    for (int c : {129, 141, 143, 144, 157}) {
        EXPECT_EQ(glyph(c).width, question.width) << c;
        EXPECT_EQ(glyph(c).rows, question.rows) << c;
    }
}

TEST(FontGlyphs, OnlyTheSpacesAndTheSoftHyphenAreBlank) {
    for (int c = 32; c <= 255; ++c) {
        const bool blank = c == 32 || c == 160 || c == 173;
        EXPECT_EQ(topInkRow(glyph(c)) == -1, blank) << c;
    }
}

TEST(FontGlyphs, LettersAndDigitsKeepTheirLines) {
    struct Case {
        std::string characters;
        int top, bottom;  // first and last row with ink
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPRSTUVWXYZ", 4, 11},  // Q's tail dips below the baseline
        {"0123456789", 4, 11},
        {"bdfhklt\xDF", 4, 11},  // with ß
        {"acemnorsuvwxz", 7, 11},
        {"gpqy", 7, 14},
    };
    for (const Case& c : cases)
        for (char ch : c.characters) {
            EXPECT_EQ(topInkRow(glyph(code(ch))), c.top) << ch;
            EXPECT_EQ(bottomInkRow(glyph(code(ch))), c.bottom) << ch;
        }
    EXPECT_EQ(bottomInkRow(glyph('j')), 14);
    EXPECT_EQ(bottomInkRow(glyph('Q')), 12);
}

TEST(FontGlyphs, AccentedLettersAreTheirBaseLetterWithAMark) {
    // Capitals carry their mark on rows 1 to 3, lower case on rows 3 to 5 (the ring of å reaches
    // row 3), the cedilla hangs on rows 12 to 14; everything else is the plain letter.
    struct Case {
        std::string accented;
        char base;
    };
    const Case above[] = {
        {"\xC0\xC1\xC2\xC3\xC4\xC5", 'A'},
        {"\xC8\xC9\xCA\xCB", 'E'},
        {"\xCC\xCD\xCE\xCF", 'I'},
        {"\xD2\xD3\xD4\xD5\xD6", 'O'},
        {"\xD9\xDA\xDB\xDC", 'U'},
        {"\xDD\x9F", 'Y'},
        {"\xD1", 'N'},
        {"\x8A", 'S'},
        {"\x8E", 'Z'},
        {"\xE0\xE1\xE2\xE3\xE4\xE5", 'a'},
        {"\xE8\xE9\xEA\xEB", 'e'},
        {"\xF2\xF3\xF4\xF5\xF6", 'o'},
        {"\xF9\xFA\xFB\xFC", 'u'},
        {"\xFD\xFF", 'y'},
        {"\xF1", 'n'},
        {"\x9A", 's'},
        {"\x9E", 'z'},
    };
    for (const Case& c : above) {
        const Glyph base = glyph(c.base);
        const bool capital = c.base >= 'A' && c.base <= 'Z';
        const int markTop = capital ? 1 : 3, markBottom = capital ? 3 : 5;
        ASSERT_FALSE(inkBetween(base, 0, markBottom)) << c.base;
        for (char ch : c.accented) {
            const Glyph accented = glyph(code(ch));
            EXPECT_EQ(accented.width, base.width) << code(ch);
            EXPECT_TRUE(inkBetween(accented, markTop, markBottom)) << code(ch);
            EXPECT_FALSE(inkBetween(accented, 0, markTop - 1)) << code(ch);
            for (int r = markBottom + 1; r < FONT_GLYPH_ROWS; ++r)
                EXPECT_EQ(accented.rows[r], base.rows[r]) << code(ch) << ", row " << r;
        }
    }
    for (auto [accented, base] : {std::pair{0xC7, 'C'}, std::pair{0xE7, 'c'}}) {
        for (int r = 0; r <= 11; ++r) EXPECT_EQ(glyph(accented).rows[r], glyph(base).rows[r]) << accented;
        EXPECT_TRUE(inkBetween(glyph(accented), 12, 14)) << accented;
    }
}
