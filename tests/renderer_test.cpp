// The software renderer: clipping, inclusive corners, rounding, the blit modes and regions.
#include <gtest/gtest.h>

#include "platform/core/graphics.h"
#include "platform/headless/headless.h"

namespace {

// Every test starts with a 10 by 8 image cleared to 0, so columns run 0..9, rows 0..7, and a full
// count is 80. The live-image count is taken before the image is made, so a leak shows as a
// difference whatever was alive earlier. Images a test makes itself are locals, gone before
// TearDown compares.
struct ImageFixture : ::testing::Test {
    OwnedImage image;
    int liveBefore = 0;
    void SetUp() override {
        liveBefore = liveImageCount();
        image = createImage(10, 8, 0x00000000);
    }
    // The fixture's own image has to go first, or it would be counted as a leak.
    void TearDown() override {
        image.reset();
        EXPECT_EQ(liveImageCount(), liveBefore);
    }
    // Compares all 32 bits, alpha included, over the whole image, so a stray pixel anywhere
    // changes the result.
    int count(Colour colour) const {
        int n = 0;
        for (int i = 0; i < image->width * image->height; ++i) n += image->pixels[i] == colour;
        return n;
    }
};

TEST_F(ImageFixture, CreateFillsWithMaskUnlessAColourIsGiven) {
    OwnedImage masked = createImage(3, 2);
    EXPECT_EQ(getPixel(masked.get(), 2, 1), MASK_COLOUR);
    // The fixture's image and this one.
    EXPECT_EQ(liveImageCount(), liveBefore + 2);
    masked.reset();
    EXPECT_EQ(count(0), 80);
}

TEST_F(ImageFixture, GetPixelIsMinusOneOnlyOutside) {
    setPixel(image.get(), 9, 7, 0xFFFFFFFF);
    EXPECT_EQ(getPixel(image.get(), 9, 7), 0xFFFFFFFFll);  // a white pixel with full alpha is not -1
    // One point just beyond each of the four edges.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {10, 0}, {0, 8}}) EXPECT_EQ(getPixel(image.get(), x, y), -1);
}

TEST_F(ImageFixture, CoordinatesRoundHalvesAwayFromZero) {
    struct Case {
        double x;
        int expectedX;
    };
    // 2.5 is the telling case: rounding halves to even would give 2, while 1.5 gives 2 either way.
    for (const Case c : {Case{1.5, 2}, {2.5, 3}, {2.49, 2}, {0.4, 0}}) {
        // Cleared for each case, so that a count of 1 proves no second pixel was written.
        fillBox(image.get(), 0, 0, 9, 7, 0);
        setPixel(image.get(), c.x, 3, 0x00123456);
        EXPECT_EQ(getPixel(image.get(), c.expectedX, 3), 0x00123456) << c.x;
        EXPECT_EQ(count(0x00123456), 1);
    }
    setPixel(image.get(), -0.5, 3, 0x00FFFFFF);  // rounds to -1: outside
    EXPECT_EQ(count(0x00FFFFFF), 0);
}

TEST_F(ImageFixture, BoxesAndLinesIncludeBothCornersAndClip) {
    fillBox(image.get(), 7, 5, 2, 1, 0x00FFFFFF);  // corners in any order
    // Columns 2..7 by rows 1..5.
    EXPECT_EQ(count(0x00FFFFFF), 6 * 5);
    EXPECT_EQ(getPixel(image.get(), 2, 1), 0x00FFFFFF);
    EXPECT_EQ(getPixel(image.get(), 7, 5), 0x00FFFFFF);

    // Tests clipping and also clears the image for the next shape.
    fillBox(image.get(), -5, -5, 100, 100, 0);
    drawBox(image.get(), 0, 0, 9, 7, 0x00FF0000);
    // Two full rows of 10, and two sides of 6 that leave out the corners already counted.
    EXPECT_EQ(count(0x00FF0000), 2 * 10 + 2 * 6);

    fillBox(image.get(), 0, 0, 9, 7, 0);
    drawLine(image.get(), 0, 0, 7, 7, 0x0000FF00);  // a 45-degree diagonal of 8 pixels
    EXPECT_EQ(count(0x0000FF00), 8);
    EXPECT_EQ(getPixel(image.get(), 7, 7), 0x0000FF00);

    fillBox(image.get(), 0, 0, 9, 7, 0);
    drawLine(image.get(), -20, 3, 20, 3, 0x000000FF);  // clipped to the image's width
    EXPECT_EQ(count(0x000000FF), 10);
}

TEST_F(ImageFixture, BlitModes) {
    OwnedImage source = createImage(4, 1);
    source->pixels[0] = 0xFFFF00FF;  // the mask, with any alpha, is skipped by Transparent
    source->pixels[1] = 0x00FF00FF;
    source->pixels[2] = 0x7F123456;  // others arrive with alpha 0
    source->pixels[3] = 0x00FF00FE;
    struct Case {
        BlitMode mode;
        Colour expected[4];
    };
    // Xor works on alpha too: 0x11111111 with 0x7F123456 gives 0x6E032547.
    const Case cases[] = {
        {BlitMode::Copy, {0xFFFF00FF, 0x00FF00FF, 0x7F123456, 0x00FF00FE}},
        {BlitMode::Transparent, {0x11111111, 0x11111111, 0x00123456, 0x00FF00FE}},
        {BlitMode::Xor, {0xEEEE11EE, 0x11EE11EE, 0x6E032547, 0x11EE11EF}},
    };
    for (const Case& c : cases) {
        fillBox(image.get(), 0, 0, 9, 7, 0x11111111);
        blit(image.get(), 3, 2, source.get(), c.mode);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(getPixel(image.get(), 3 + i, 2), c.expected[i]) << i;
        // The four target pixels lose the background colour, but Transparent leaves it under its
        // two masked ones: 76 or 78 remain.
        EXPECT_EQ(count(0x11111111), 80 - 4 + (c.mode == BlitMode::Transparent ? 2 : 0));
    }
}

TEST_F(ImageFixture, BlitClipsAtEveryEdgeAndClampsTheSourceRectangle) {
    OwnedImage source = createImage(4, 4, 0x00ABCDEF);
    // At -2,-2 and at 8,6 a 2 by 2 corner stays visible; at -4 and 10 the source lies just
    // outside; at 3,3 all 16 pixels fit.
    for (auto [x, y, visible] : {std::tuple{-2, -2, 4}, {8, 6, 4}, {-4, 0, 0}, {10, 0, 0}, {3, 3, 16}}) {
        fillBox(image.get(), 0, 0, 9, 7, 0);
        blit(image.get(), x, y, source.get(), BlitMode::Copy);
        EXPECT_EQ(count(0x00ABCDEF), visible) << x << "," << y;
    }
    fillBox(image.get(), 0, 0, 9, 7, 0);
    blit(image.get(), 0, 0, source.get(), 2, 1, 99, 99, BlitMode::Copy);  // clamped to columns 2..3, rows 1..3
    EXPECT_EQ(count(0x00ABCDEF), 6);
    // The clamped part lands at 0,0 without its source offset, so its last pixel is at column 1,
    // row 2.
    EXPECT_EQ(getPixel(image.get(), 1, 2), 0x00ABCDEF);
}

TEST_F(ImageFixture, GrabRegionCopiesOnlyARegionWhollyInside) {
    // Each pixel holds its own place, row times 10 plus column, so 54 below means row 5, column 4.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) setPixel(image.get(), x, y, static_cast<Colour>(y * 10 + x));
    OwnedImage region = createImage(3, 2, 0x00FFFFFF);
    grabRegion(image.get(), 4, 5, 6, 6, region.get());
    EXPECT_EQ(getPixel(region.get(), 0, 0), 54);
    EXPECT_EQ(getPixel(region.get(), 2, 1), 66);

    // Unlike blit, a region partly outside is not clipped: nothing is copied. White occurs nowhere
    // in the source, whose values are 0..79, so a single copied pixel would show.
    OwnedImage untouched = createImage(3, 2, 0x00FFFFFF);
    grabRegion(image.get(), 8, 6, 10, 7, untouched.get());  // one column outside
    grabRegion(image.get(), -1, 0, 1, 1, untouched.get());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(untouched->pixels[i], 0x00FFFFFFu);
}

}  // namespace
