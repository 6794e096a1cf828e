// The playfield display: the well, pieces (also above the top edge) and the side panels.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "assets/brick.h"
#include "assets/font.h"
#include "game/playfield.h"
#include "platform/headless/headless.h"

namespace {

// Draws into the in-memory Screen and reads its pixels back to check where the well, a piece and
// the side panels put their bricks, texts and frames. Each test starts on a Screen filled with
// this one colour, so a pixel that still has it was not drawn on. Expected bricks and texts come
// from drawBrick and drawText on separate images and are compared pixel by pixel, which tests
// position and choice of brick, not how a brick or letter looks.
constexpr Colour BACKDROP = 0x00345678;

struct PlayfieldFixture : ::testing::Test {
    OwnedImage board;
    OwnedImage font;
    int liveBefore = 0;
    void SetUp() override {
        headlessReset();
        setupDisplay();
        // Counted after setupDisplay and before the fixture's own images, so images the display
        // keeps belong to the baseline.
        liveBefore = liveImageCount();
        board = createImage(BOARD_COLUMNS, BOARD_ROWS, 0);
        font = buildGameFont();
        fillBox(Screen(), 0, 0, 799, 599, BACKDROP);
    }
    // The members would be destroyed only after this returns, too late for the count, so both are
    // released by hand first.
    void TearDown() override {
        board.reset();
        font.reset();
        EXPECT_EQ(liveImageCount(), liveBefore);
    }
    // Whether the Screen shows brick `index` with its top-left corner at (x, y).
    static bool brickAt(int x, int y, int index) {
        OwnedImage brick = createImage(CELL_SIZE, CELL_SIZE);
        drawBrick(brick.get(), 0, 0, index);
        bool same = true;
        for (int j = 0; j < CELL_SIZE; ++j)
            for (int i = 0; i < CELL_SIZE; ++i)
                same = same && getPixel(Screen(), x + i, y + j) == getPixel(brick.get(), i, j);
        return same;
    }
    // Whether the Screen shows `text` drawn at (x, y) on the black of a box.
    bool textAt(int x, int y, const std::string& text) const {
        // The black around the letters is compared too, so remains of an earlier text within this
        // width make the match fail.
        OwnedImage expected = createImage(textWidth(font.get(), text), 17, 0);
        drawText(expected.get(), 0, 0, text, font.get());
        bool same = true;
        for (int j = 0; j < expected->height; ++j)
            for (int i = 0; i < expected->width; ++i)
                same = same && getPixel(Screen(), x + i, y + j) == getPixel(expected.get(), i, j);
        return same;
    }
    static int countInWell(Colour colour) {
        int n = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 220; x < 580; ++x) n += getPixel(Screen(), x, y) == colour;
        return n;
    }
};

TEST_F(PlayfieldFixture, EmptyBoardLeavesTheWellBlackAndNothingElse) {
    drawBoard(board.get());
    EXPECT_EQ(countInWell(0), 360 * 600);
    EXPECT_EQ(getPixel(Screen(), 219, 300), BACKDROP);
    EXPECT_EQ(getPixel(Screen(), 580, 300), BACKDROP);
}

TEST_F(PlayfieldFixture, SettledBricksWhereTheirCellsAre) {
    setPixel(board.get(), 0, 0, 4);
    // The last cell of the well: x is 220 + 17 * 20 = 560 and y is 29 * 20 = 580.
    setPixel(board.get(), 17, 29, 1);
    setPixel(board.get(), 5, 5, 9);  // not a brick colour: skipped
    drawBoard(board.get());
    EXPECT_TRUE(brickAt(220, 0, 4));
    EXPECT_TRUE(brickAt(560, 580, 1));
    // Two bricks of 20 x 20 take 800 pixels from the black. This holds only while no brick pixel
    // is itself pure black.
    EXPECT_EQ(countInWell(0), 360 * 600 - 2 * 400);
}

TEST_F(PlayfieldFixture, PieceAboveTheTopEdgeIsCut) {
    OwnedImage piece = createImage(PIECE_BOX, PIECE_BOX, 0);
    for (int k = 0; k < 4; ++k) setPixel(piece.get(), k, k, 2);  // a diagonal: one cell per box row
    OwnedImage expected = createImage(800, 600, 0);
    // At -80 and -100 no cell reaches the Screen. At -79 the last cell starts at -79 + 60 = -19,
    // so just its bottom row shows, at y 0.
    for (const int y : {-20, -80, -100, 0, -79, -1}) {
        fillBox(Screen(), 220, 0, 579, 599, 0);
        drawPiece(piece.get(), 300, y);
        // Each cell in place, its rows above the Screen's top simply missing.
        fillBox(expected.get(), 0, 0, 799, 599, 0);
        for (int k = 0; k < 4; ++k) drawBrick(expected.get(), 300 + 20 * k, y + 20 * k, 2);
        for (int py = 0; py < 600; ++py)
            for (int px = 220; px < 580; ++px)
                ASSERT_EQ(getPixel(Screen(), px, py), getPixel(expected.get(), px, py))
                    << "y " << y << " at " << px << "," << py;
    }
}

TEST_F(PlayfieldFixture, EmptyPieceCellsLeaveTheScreenUntouched) {
    OwnedImage piece = createImage(PIECE_BOX, PIECE_BOX, 0);
    setPixel(piece.get(), 1, 1, 3);
    drawPiece(piece.get(), 400, 200);
    EXPECT_TRUE(brickAt(420, 220, 3));
    int untouched = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 400; x < 480; ++x) untouched += getPixel(Screen(), x, y) == BACKDROP;
    EXPECT_EQ(untouched, 80 * 80 - 400);
}

TEST_F(PlayfieldFixture, SidePanelTextsAndChevronColours) {
    OwnedImage next = createImage(PIECE_BOX, PIECE_BOX, 0);
    // The preview's cells start at (650, 56), while the word covers y 42 to 58, so a brick in the
    // top row could spoil the text comparison.
    setPixel(next.get(), 1, 1, 5);  // clear of the word above it
    struct Case {
        std::int32_t points;
        int level;
        const char* pointsText;
        const char* levelText;
        int colour;
    };
    // Points are shown unsigned, padded to ten digits, so -1 reads 4294967295. Levels have at
    // least two digits. The chevron colour repeats every five levels: level 6 gives (6 - 1) % 5 +
    // 1 = 1.
    const Case cases[] = {
        {0, 1, "0000000000", "01", 1},      {1234, 5, "0000001234", "05", 5}, {-1, 6, "4294967295", "06", 1},
        {51200, 10, "0000051200", "10", 5}, {7, 100, "0000000007", "100", 5},
    };
    for (const Case& c : cases) {
        // The Screen is not cleared between cases, so each call has to cover the digits and
        // chevrons of the one before.
        drawSidePanel(GameState{c.points, static_cast<std::uint8_t>(c.level)}, font.get(), next.get());
        EXPECT_TRUE(textAt(650, 202, c.pointsText)) << c.pointsText;
        EXPECT_TRUE(textAt(685, 282, c.levelText)) << c.levelText;
        EXPECT_TRUE(textAt(665, 42, "Vorschau"));
        EXPECT_TRUE(textAt(675, 182, "Punkte"));
        EXPECT_TRUE(textAt(675, 262, "Stufe"));
        for (const int panel : {0, 580}) {
            EXPECT_TRUE(brickAt(panel + 100, 480, c.colour)) << "apex, level " << c.level;
            EXPECT_TRUE(brickAt(panel + 0, 580, c.colour)) << "outer foot, level " << c.level;
            EXPECT_TRUE(brickAt(panel + 100, 540, c.colour)) << "inner apex, level " << c.level;
            EXPECT_TRUE(brickAt(panel + 0, 480, 6));
            EXPECT_TRUE(brickAt(panel + 200, 0, 6));
        }
        EXPECT_TRUE(brickAt(670, 76, 5));  // the next piece in the preview
    }
}

TEST_F(PlayfieldFixture, BoxFramesAndIdenticalPanels) {
    OwnedImage next = createImage(PIECE_BOX, PIECE_BOX, 0);
    drawSidePanel(GameState{}, font.get(), next.get());
    struct Case {
        int x, y;
        Colour colour;
    };
    // At the corners where light and dark edges meet, (739, 40) and (640, 139), the dark one wins.
    for (const Case c : {Case{640, 40, 0x00FFFFFF},
                         {739, 40, 0x00888888},
                         {640, 139, 0x00888888},
                         {739, 139, 0x00888888},
                         {641, 41, 0},
                         {738, 138, 0},
                         {640, 180, 0x00FFFFFF},
                         {739, 219, 0x00888888},
                         {641, 298, 0},
                         {640, 299, 0x00888888}})
        EXPECT_EQ(getPixel(Screen(), c.x, c.y), c.colour) << c.x << "," << c.y;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 220; ++x) {
            // The right panel's boxes moved left by 580: 640 to 739 becomes 60 to 159. This area,
            // including the gaps between the boxes, is left out of the comparison.
            const bool inBoxes = x >= 60 && x <= 159 && y >= 40 && y <= 299;
            if (inBoxes) continue;
            ASSERT_EQ(getPixel(Screen(), x, y), getPixel(Screen(), x + 580, y)) << x << "," << y;
        }
    EXPECT_EQ(countInWell(BACKDROP), 360 * 600);  // the well is not the panels' business
}

}  // namespace
