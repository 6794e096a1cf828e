// The shaded brick: its exact values, the magenta that survives transparency, clipping.
#include <gtest/gtest.h>

#include "assets/brick.h"

namespace {

struct BrickFixture : ::testing::Test {
    // An image created without a colour starts out as MASK_COLOUR, so a pixel that drawBrick
    // leaves out can be told from a drawn one.
    OwnedImage image = createImage(CELL_SIZE, CELL_SIZE);
};

TEST_F(BrickFixture, LightGreyValues) {
    drawBrick(image.get(), 0, 0, 6);
    struct Case {
        int x, y;
        Colour value;
    };
    // The inner shade rises by 8 per channel from the corners to the middle diagonal: (1, 1) is
    // 255 - 17 * 8 = 119, or 0x77, and (2, 2), two diagonals further in, is 255 - 15 * 8 = 135, or
    // 0x87.
    const Case cases[] = {
        {0, 0, 0x00FFFFFF},  {19, 0, 0x00909090},  {0, 19, 0x00909090}, {19, 19, 0x00909090},
        {1, 1, 0x00777777},  {18, 18, 0x00777777}, {1, 18, 0x00FFFFFF}, {9, 10, 0x00FFFFFF},
        {18, 1, 0x00FFFFFF}, {2, 2, 0x00878787},   {0, 10, 0x00FFFFFF}, {10, 0, 0x00FFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(getPixel(image.get(), c.x, c.y), c.value) << c.x << "," << c.y;
}

TEST_F(BrickFixture, DarkGreyInnerCornersEqualTheShadow) {
    drawBrick(image.get(), 0, 0, 0);
    EXPECT_EQ(getPixel(image.get(), 1, 1), 0x00111111);
    EXPECT_EQ(getPixel(image.get(), 18, 18), 0x00111111);
}

TEST_F(BrickFixture, EveryIndexCoversItsSquareAndMatchesTheLinePrimitives) {
    // The indices -1 and 7 lie just outside the table and must give a black square, not an
    // untouched one.
    for (int index = -1; index <= 7; ++index) {
        drawBrick(image.get(), 0, 0, index);
        const bool known = index >= 0 && index <= 6;
        const BrickShade s = known ? BRICK_COLOURS[index] : BrickShade{0, 0, 0};
        // The same square drawn the long way, with lines.
        OwnedImage reference = createImage(CELL_SIZE, CELL_SIZE);
        drawBox(reference.get(), 0, 0, 19, 19, s.highlight);
        // Drawn after the box, so that the shared corners (19, 0) and (0, 19) end up in shadow.
        drawLine(reference.get(), 0, 19, 19, 19, s.shadow);
        drawLine(reference.get(), 19, 0, 19, 19, s.shadow);
        // Two diagonals per step close in from opposite corners. At k = 17 both are the line from
        // (1, 18) to (18, 1), in the full highlight.
        for (int k = 0; k <= 17; ++k) {
            const Colour m = s.highlight - static_cast<Colour>(17 - k) * s.step;
            drawLine(reference.get(), 1, 1 + k, 1 + k, 1, m);
            drawLine(reference.get(), 18, 18 - k, 18 - k, 18, m);
        }
        for (int i = 0; i < CELL_SIZE * CELL_SIZE; ++i) {
            ASSERT_EQ(image->pixels[i], reference->pixels[i]) << "index " << index << " pixel " << i;
            ASSERT_NE(image->pixels[i], MASK_COLOUR);
            if (!known) { ASSERT_EQ(image->pixels[i], 0u); }
        }
    }
}

TEST_F(BrickFixture, MagentaSurvivesATransparentCopy) {
    drawBrick(image.get(), 0, 0, 4);
    OwnedImage black = createImage(CELL_SIZE, CELL_SIZE, 0);
    // The transparent copy skips pixels of the mask colour. One such pixel in the brick would
    // leave black here and fail the comparison.
    blit(black.get(), 0, 0, image.get(), BlitMode::Transparent);
    for (int i = 0; i < CELL_SIZE * CELL_SIZE; ++i) {
        EXPECT_NE(image->pixels[i], 0x00FF00FFu);
        EXPECT_EQ(black->pixels[i], image->pixels[i]);
    }
}

TEST(Brick, ClippedAtTheEdgesAndNothingOutsideTheSquare) {
    OwnedImage target = createImage(50, 30);
    drawBrick(target.get(), -10, 15, 1);  // half off the left, five rows off the bottom
    int written = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x) {
            // The brick spans x from -10 to 9 and y from 15 to 34, so 10 columns and 15 rows of it
            // fall inside the target.
            const bool inSquare = x <= 9 && y >= 15;
            const bool masked = getPixel(target.get(), x, y) == MASK_COLOUR;
            EXPECT_EQ(masked, !inSquare) << x << "," << y;
            written += !masked;
        }
    EXPECT_EQ(written, 10 * 15);
    // This is column 19 and row 14 of the brick itself.
    EXPECT_EQ(getPixel(target.get(), 9, 29), 0x00000080);  // the brick's right column is its shadow
}

}  // namespace
