// The game font: building it, measuring texts, and drawing them as the screens rely on.
#include <gtest/gtest.h>

#include <string>

#include "assets/font.h"
#include "platform/headless/headless.h"

namespace {

// Builds the real font and a 200 by 100 target for each test, then checks measuring and drawing
// down to single pixels. The target starts at 0, so any other value counts as ink, and a test that
// draws repeatedly has to clear it in between. Some tests overwrite the font's header bytes in
// place, which stays local because SetUp builds a new font each time. TearDown compares the live
// image count with the one taken before either image existed.
struct FontFixture : ::testing::Test {
    OwnedImage font;
    OwnedImage target;
    int liveBefore = 0;
    void SetUp() override {
        liveBefore = liveImageCount();
        font = buildGameFont();
        target = createImage(200, 100, 0);
    }
    void TearDown() override {
        // Both images are released by hand because the fixture's members are destroyed only after
        // TearDown, too late for the count below.
        font.reset();
        target.reset();
        EXPECT_EQ(liveImageCount(), liveBefore);
    }
    int inked() const {
        int n = 0;
        for (int i = 0; i < target->width * target->height; ++i) n += target->pixels[i] != 0;
        return n;
    }
};

TEST_F(FontFixture, ImageAndHeader) {
    EXPECT_EQ(font->width, 1721);
    EXPECT_EQ(font->height, 18);
    const auto* header = reinterpret_cast<const unsigned char*>(font->pixels);
    EXPECT_EQ(header[0], 0);
    EXPECT_EQ(header[1], 32);
    EXPECT_EQ(header[2], 255);
    // One width byte per code follows the three leading bytes, so 'A' (65) is at 3 + 33 = byte 36.
    EXPECT_EQ(header[3 + ('A' - 32)], 9);
    EXPECT_EQ(getPixel(font.get(), 1720, 0), MASK_COLOUR);  // the rest of the header row keeps the mask
    for (int x = 0; x < font->width; ++x) EXPECT_EQ(getPixel(font.get(), x, 17), MASK_COLOUR);
}

TEST_F(FontFixture, TextWidths) {
    struct Case {
        std::string text;
        int width;
    };
    // A text's width is the sum of its advances: three spaces give 3 * 6 = 18, and a code without
    // a glyph adds 17.
    const Case cases[] = {
        {"", 0},
        {"A", 9},
        {"Punkte", 41},
        {"Vorschau", 58},
        {std::string(10, '0'), 80},
        {"   ", 18},
        {"\xA0\xA0", 10},
        {"-- Stapelo --", 84},
        {"Musik", 38},
        {"\x01", 17},
        {std::string(1, '\0') + "A", 26},  // no glyph below 32: 17, like drawText's pen
    };
    for (const Case& c : cases) EXPECT_EQ(textWidth(font.get(), c.text), c.width) << c.text;
}

TEST_F(FontFixture, LetterAExactly) {
    const int pen = drawText(target.get(), 100, 50, "A", font.get());
    EXPECT_EQ(pen, 109);
    // With the pen at (100, 50), column 0 stays blank and the ink starts at x 101; glyph rows 4 to
    // 11 land on y 54 to 61.
    const std::pair<int, int> ink[] = {{104, 54}, {104, 55}, {103, 56}, {105, 56}, {103, 57}, {105, 57},
                                       {102, 58}, {103, 58}, {104, 58}, {105, 58}, {102, 59}, {105, 59},
                                       {101, 60}, {106, 60}, {101, 61}, {106, 61}};
    for (auto [x, y] : ink) EXPECT_EQ(getPixel(target.get(), x, y), 0x00FFFFFF) << x << "," << y;
    // The list has 16 points, so an equal count rules out stray ink elsewhere.
    EXPECT_EQ(inked(), 16);
}

TEST_F(FontFixture, UmlautDotsSitOnRowThree) {
    drawText(target.get(), 10, 20, "\xC4", font.get());
    EXPECT_EQ(getPixel(target.get(), 12, 23), 0x00FFFFFF);
    EXPECT_EQ(getPixel(target.get(), 16, 23), 0x00FFFFFF);
    EXPECT_EQ(getPixel(target.get(), 14, 24), 0x00FFFFFF);  // the apex
    for (int x = 10; x < 19; ++x) EXPECT_EQ(getPixel(target.get(), x, 22), 0u);
}

TEST_F(FontFixture, UnassignedCodesDrawTheQuestionMark) {
    OwnedImage question = createImage(20, 20, 0);
    drawText(question.get(), 0, 0, "?", font.get());
    for (const char code : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'}) {
        // Without clearing, ink from the previous code could pass for this one's.
        fillBox(target.get(), 0, 0, 199, 99, 0);
        EXPECT_EQ(drawText(target.get(), 0, 0, std::string(1, code), font.get()), 7);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(getPixel(target.get(), x, y), getPixel(question.get(), x, y));
    }
}

TEST_F(FontFixture, ClippedAtEveryEdge) {
    // The same word drawn whole, then hanging over each edge: only the visible part arrives.
    OwnedImage whole = createImage(200, 100, 0);
    drawText(whole.get(), 50, 40, "Wg", font.get());
    struct Case {
        int x, y;
    };
    // In turn these cut the first five columns, all but ten columns, rows 0 to 5, and everything
    // below row 9.
    for (const Case c : {Case{-5, 40}, {190, 40}, {50, -6}, {50, 90}}) {
        fillBox(target.get(), 0, 0, 199, 99, 0);
        drawText(target.get(), c.x, c.y, "Wg", font.get());
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                // Maps a target pixel back to the whole drawing: at c.x = -5, x 0 compares with
                // 55. Positions outside that image read as -1 and count as background.
                const auto expected = getPixel(whole.get(), x - c.x + 50, y - c.y + 40);
                ASSERT_EQ(getPixel(target.get(), x, y), expected == -1 ? 0 : expected) << c.x << "," << c.y;
            }
    }
}

TEST_F(FontFixture, CodesWithoutGlyphAdvanceSeventeenAndDrawNothing) {
    EXPECT_EQ(drawText(target.get(), 10, 10, std::string("\x05\x1F", 2), font.get()), 10 + 34);
    EXPECT_EQ(inked(), 0);
}

TEST_F(FontFixture, ABadHeaderDrawsNothing) {
    auto* header = reinterpret_cast<unsigned char*>(font->pixels);
    header[0] = 1;  // an unknown format version
    drawText(target.get(), 10, 10, "Punkte", font.get());
    header[0] = 0;
    // Byte 3 is the space's width. "Punkte" has no space, so a bad width blocks the drawing even
    // for a glyph the text doesn't use.
    header[3] = 255;  // the widths no longer fit the image
    drawText(target.get(), 10, 10, "Punkte", font.get());
    EXPECT_EQ(inked(), 0);
}

TEST_F(FontFixture, ReversedCodeRangeIsAccepted) {
    auto* header = reinterpret_cast<unsigned char*>(font->pixels);
    std::swap(header[1], header[2]);
    EXPECT_EQ(drawText(target.get(), 100, 50, "A", font.get()), 109);
    EXPECT_EQ(inked(), 16);
}

}  // namespace
