// The credits: the image they are drawn into, and the scroll that wraps from its end to its start.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "assets/font.h"
#include "menu/credits.h"
#include "platform/headless/headless.h"

namespace {

struct Credits : ::testing::Test {
    OwnedImage font;
    OwnedImage credits;
    OwnedImage window;
    // Carries the offset and the height from one scrollCredits call to the next, so a test can set
    // the offset to start anywhere.
    CreditsScroll scroll;
    int liveBefore = 0;
    void SetUp() override {
        headlessReset();
        setupDisplay();
        // Counted after setupDisplay, so images that belong to the display are part of the
        // baseline.
        liveBefore = liveImageCount();
        font = buildGameFont();
        window = createImage(220, 180, 0);
    }
    void TearDown() override {
        // All three images are freed before the count, whether or not the test built its credits.
        font.reset();
        credits.reset();
        window.reset();
        EXPECT_EQ(liveImageCount(), liveBefore);
    }
    // Whether window row `row` equals credits-image row `source`.
    bool windowRowIs(int row, int source) const {
        for (int x = 0; x < 220; ++x)
            if (getPixel(window.get(), x, row) != getPixel(credits.get(), x, source)) return false;
        return true;
    }
    // Whether the credits image holds `text` drawn at (x, y) and nothing else in that line.
    bool lineIs(int x, int y, std::string_view text) const {
        OwnedImage expected = createImage(220, 18, 0);
        // Drawn at y = 0 because this image holds a single line of 18 rows, which is compared with
        // rows y to y + 17 of the credits.
        drawText(expected.get(), x, 0, text, font.get());
        bool same = true;
        for (int j = 0; j < 18; ++j)
            for (int i = 0; i < 220; ++i)
                same = same && getPixel(credits.get(), i, y + j) == getPixel(expected.get(), i, j);
        return same;
    }
};

TEST_F(Credits, TheLinesFitAndAreCentred) {
    const double start = timerSeconds();
    credits = buildCreditsImage(font.get());
    EXPECT_DOUBLE_EQ(timerSeconds() - start, 0.027);  // 1 ms after each of the 27 lines
    EXPECT_EQ(credits->width, 220);
    // 27 lines of 18 rows each.
    EXPECT_EQ(credits->height, 486);
    for (int i = 0; i < 27; ++i) EXPECT_LE(textWidth(font.get(), CREDITS_LINES[i]), 220) << i;
    EXPECT_EQ(CREDITS_LINES[5], "-- Stapelo --");
    EXPECT_EQ(CREDITS_LINES[13], "Musik");
    EXPECT_EQ(textWidth(font.get(), CREDITS_LINES[5]), 84);
    EXPECT_TRUE(lineIs(68, 18 * 5, CREDITS_LINES[5]));
    EXPECT_EQ(textWidth(font.get(), CREDITS_LINES[13]), 38);
    EXPECT_TRUE(lineIs(91, 18 * 13, CREDITS_LINES[13]));
    for (int y = 0; y < 90; ++y)  // five blank lines lead in
        for (int x = 0; x < 220; ++x) ASSERT_EQ(getPixel(credits.get(), x, y), 0);
}

TEST_F(Credits, AShortListStillFillsAWindow) {
    const std::string_view lines[] = {"eins", "", "drei"};
    credits = buildCreditsImage(font.get(), lines);
    // Three lines need only 54 rows, but the image is never lower than the 180 rows of the window.
    // The rows from 54 on stay black.
    EXPECT_EQ(credits->height, 180);
    for (int y = 54; y < 180; ++y)
        for (int x = 0; x < 220; ++x) ASSERT_EQ(getPixel(credits.get(), x, y), 0);
}

TEST_F(Credits, ScrollWrapsFromTheEndToTheStart) {
    credits = buildCreditsImage(font.get());
    // Each call draws at the current offset and then advances it by one. 306 is the last offset
    // without a split, as 306 + 179 = 485 is the last row of the image.
    for (int offset = 0; offset <= 306; ++offset) {
        scrollCredits(window.get(), credits.get(), scroll);
        ASSERT_TRUE(windowRowIs(0, offset) && windowRowIs(179, offset + 179)) << offset;
    }
    EXPECT_EQ(scroll.creditsOffset, 307);
    const double start = timerSeconds();
    scrollCredits(window.get(), credits.get(), scroll);  // 307: split with a = 179 and b = 1, one pause only
    EXPECT_DOUBLE_EQ(timerSeconds() - start, 0.001);
    EXPECT_TRUE(windowRowIs(0, 307));
    EXPECT_TRUE(windowRowIs(178, 485));
    // Window row 178 took the last row of the image, so the one row left over starts again at the
    // top.
    EXPECT_TRUE(windowRowIs(179, 0));
    while (scroll.creditsOffset < 485) scrollCredits(window.get(), credits.get(), scroll);
    // The split at its other extreme: one row from the end of the image, then 179 from its start.
    scrollCredits(window.get(), credits.get(), scroll);  // 485
    EXPECT_TRUE(windowRowIs(0, 485));
    for (int row = 1; row < 180; ++row) EXPECT_TRUE(windowRowIs(row, row - 1)) << row;
    // The offset went from 485 to 0, not to 486, so this call draws the start unsplit and leaves
    // 1.
    scrollCredits(window.get(), credits.get(), scroll);  // back to 0
    EXPECT_EQ(scroll.creditsOffset, 1);
    for (int row = 0; row < 180; ++row) EXPECT_TRUE(windowRowIs(row, row)) << row;
}

TEST_F(Credits, TheHeightIsTakenOnceForTheWholeRun) {
    credits = buildCreditsImage(font.get());
    // The first call stores the height, 486, in the scroll state.
    scrollCredits(window.get(), credits.get(), scroll);
    const std::string_view lines[] = {"kurz"};
    OwnedImage shorter = buildCreditsImage(font.get(), lines);
    // Beyond the 180 rows of the shorter image but below 486, so the step to 401 shows which
    // height decides the wrap.
    scroll.creditsOffset = 400;
    scrollCredits(window.get(), shorter.get(), scroll);  // still wraps at 486, not at 180
    EXPECT_EQ(scroll.creditsHeight, 486);
    EXPECT_EQ(scroll.creditsOffset, 401);
}

}  // namespace
