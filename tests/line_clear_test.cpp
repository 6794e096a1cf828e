// Line clearing: which row is found, how rows move down, and the flash as the Screen shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "assets/brick.h"
#include "game/line_clear.h"
#include "platform/headless/headless.h"

namespace {

// A row's whole clearing as a landing makes it, pass by pass: the flash's six pictures, then the
// row gone.
void clearRow(int row, Board* board) {
    // The flash gets only the row number; the board is first handed over in removeRow, after the
    // loop has run until flashShown reports all pictures done. The caller must search again
    // afterwards, since the rows above have new indices.
    RowFlash flash;
    startRowFlash(flash, row);
    while (!flashShown(flash)) showFlashPicture(flash);
    removeRow(row, board);
}

// The board is an image with one pixel per cell, 0 meaning empty, so tests write and read it as
// text through setRow and row. Each test starts with an empty board and ends with a check that no
// image is left over.
struct LineClearFixture : ::testing::Test {
    OwnedImage boardImage;
    Board* board = nullptr;
    int liveBefore = 0;
    void SetUp() override {
        headlessReset();
        setupDisplay();
        // Counted after setupDisplay and before the board exists, so neither the display's images
        // nor the board distort the comparison in TearDown.
        liveBefore = liveImageCount();
        boardImage = createImage(BOARD_COLUMNS, BOARD_ROWS, 0);
        board = boardImage.get();
    }
    void TearDown() override {
        // Released by hand because the member would otherwise outlive the count below and add one
        // to it.
        boardImage.reset();
        EXPECT_EQ(liveImageCount(), liveBefore);
        // A test's callback captures its locals by reference, and they are gone by now.
        headlessOnPause(nullptr);
    }
    // A row from a picture: digits are colours, '.' empty.
    void setRow(int row, const std::string& cells) {
        // The picture needs one character for each column; a shorter one would not leave the rest
        // empty.
        for (int c = 0; c < BOARD_COLUMNS; ++c)
            setPixel(board, c, row, cells[c] == '.' ? 0 : static_cast<Colour>(cells[c] - '0'));
    }
    std::string row(int r) const {
        std::string cells;
        for (int c = 0; c < BOARD_COLUMNS; ++c) {
            const auto v = getPixel(board, c, r);
            cells += v == 0 ? '.' : static_cast<char>('0' + v);
        }
        return cells;
    }
};

TEST_F(LineClearFixture, LowestFullRowFirstAndTheRowsAboveMoveDown) {
    setRow(26, "...3..............");
    setRow(27, "123451234512345123");
    setRow(28, "55555555555555555.");
    setRow(29, "111112222233333444");
    EXPECT_EQ(findFullRow(board), 29);
    clearRow(29, board);
    EXPECT_EQ(row(29), "55555555555555555.");
    EXPECT_EQ(row(28), "123451234512345123");
    EXPECT_EQ(row(27), "...3..............");
    // The full row 27 has moved to 28, while the gapped row that was at 28 now lies at 29 and is
    // passed over.
    EXPECT_EQ(findFullRow(board), 28);
    clearRow(28, board);
    EXPECT_EQ(row(29), "55555555555555555.");
    EXPECT_EQ(row(28), "...3..............");
    EXPECT_EQ(row(0), "..................");
    EXPECT_EQ(findFullRow(board), -1);
}

TEST_F(LineClearFixture, NeighbouringFullRowsAreBothClearedAsRow29) {
    setRow(28, "222222222222222222");
    setRow(29, "444444444444444444");
    setRow(27, "1.................");
    EXPECT_EQ(findFullRow(board), 29);
    clearRow(29, board);
    // The former row 28 has dropped into 29, so a search going on from 28 would miss it.
    EXPECT_EQ(findFullRow(board), 29);
    clearRow(29, board);
    EXPECT_EQ(row(29), "1.................");
    EXPECT_EQ(findFullRow(board), -1);
}

TEST_F(LineClearFixture, OneGapAnywhereIsNotFull) {
    for (int gap = 0; gap < BOARD_COLUMNS; ++gap) {
        std::string cells(BOARD_COLUMNS, '3');
        cells[gap] = '.';
        // Rewrites the whole row, which also closes the gap of the previous round.
        setRow(29, cells);
        EXPECT_EQ(findFullRow(board), -1) << gap;
    }
}

TEST_F(LineClearFixture, RowZeroIsOnlyEmptied) {
    setRow(0, "555555555555555555");
    setRow(1, "2.2.2.2.2.2.2.2.2.");
    EXPECT_EQ(findFullRow(board), 0);
    // Row 0 has no row above to copy from, and row 1 below it must stay as it is.
    clearRow(0, board);
    EXPECT_EQ(row(0), "..................");
    EXPECT_EQ(row(1), "2.2.2.2.2.2.2.2.2.");
}

TEST_F(LineClearFixture, FlashFramesAreShownBeforeEachPause) {
    setRow(12, "111111111111111111");
    OwnedImage light = createImage(CELL_SIZE, CELL_SIZE);
    OwnedImage dark = createImage(CELL_SIZE, CELL_SIZE);
    drawBrick(light.get(), 0, 0, 6);
    drawBrick(dark.get(), 0, 0, 0);
    // A colour that is neither black nor part of the expected pictures, so cells left undrawn read
    // as '?' and spills past the row are noticed.
    fillBox(Screen(), 0, 0, 799, 599, 0x00123456);
    struct Pause {
        double at;
        int ms;
        std::string row;
        int shownBefore;
    };
    std::vector<Pause> pauses;
    // What the row of the Screen looks like as each pause begins.
    headlessOnPause([&](int ms) {
        std::string look;
        for (int c = 0; c < BOARD_COLUMNS; ++c) {
            // Cells are 20 pixels wide from x = 220, and row 12 starts at y = 12 * 20 = 240.
            const int x = 220 + 20 * c, y = 240;
            bool same = true, black = true;
            for (int j = 0; j < 20; ++j)
                for (int i = 0; i < 20; ++i) {
                    const auto p = getPixel(Screen(), x + i, y + j);
                    same = same && p == getPixel(light.get(), i, j);
                    black = black && p == 0;
                }
            bool isDark = true;
            for (int j = 0; j < 20; ++j)
                for (int i = 0; i < 20; ++i)
                    isDark = isDark && getPixel(Screen(), x + i, y + j) == getPixel(dark.get(), i, j);
            look += same ? 'L' : isDark ? 'D' : black ? '.' : '?';
        }
        // The time is read before the pause advances the clock, so the first entry lies at start
        // itself.
        pauses.push_back({timerSeconds(), ms, look, headlessFramesShown()});
    });
    const double start = timerSeconds();
    clearRow(12, board);
    ASSERT_EQ(pauses.size(), 6u);
    const std::string light18(18, 'L'), dark18(18, 'D'), black18(18, '.');
    const std::string expected[] = {light18, dark18, light18, dark18, light18, black18};
    const int lengths[] = {100, 100, 100, 100, 100, 50};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pauses[i].row, expected[i]) << i;
        EXPECT_EQ(pauses[i].ms, lengths[i]) << i;
        EXPECT_DOUBLE_EQ(pauses[i].at - start, 0.1 * i) << i;
        // Each picture adds exactly one frame, and it is already counted when its pause begins.
        EXPECT_EQ(pauses[i].shownBefore, (i == 0 ? 1 : pauses[i - 1].shownBefore + 1))
            << "frame shown before pause " << i;
    }
    // Five pauses of 100 ms and a last one of 50 ms.
    EXPECT_DOUBLE_EQ(timerSeconds() - start, 0.55);
    // The row covers x 220 to 579, as 220 + 18 * 20 = 580, so these are the nearest pixels to its
    // left, right and top.
    EXPECT_EQ(getPixel(Screen(), 219, 240), 0x00123456);  // nothing outside the well's row
    EXPECT_EQ(getPixel(Screen(), 580, 240), 0x00123456);
    EXPECT_EQ(getPixel(Screen(), 300, 239), 0x00123456);
}

}  // namespace
