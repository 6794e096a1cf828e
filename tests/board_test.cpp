// Board and pieces: spawning, turning, the fit test at walls, above the well and on the floor,
// moving, and stamping.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "game/board.h"
#include "platform/headless/headless.h"

namespace {

using Picture = std::array<std::string, 4>;

// In rows[j][k], j is the y and k the x of a box cell. Only '#' gets the colour, and any other
// character becomes 0, the value of an empty cell. The caller owns the image.
OwnedImage makePiece(const Picture& rows, int colour = 3) {
    OwnedImage piece = createImage(PIECE_BOX, PIECE_BOX);
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) setPixel(piece.get(), k, j, rows[j][k] == '#' ? static_cast<Colour>(colour) : 0);
    return piece;
}

// Reads back what makePiece writes, but any value other than 0 turns into '#', so comparing two
// pictures checks the shape and not the colour.
Picture pictureOf(const PieceImage* piece) {
    Picture rows;
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) rows[j] += getPixel(piece, k, j) != 0 ? '#' : '.';
    return rows;
}

struct BoardFixture : ::testing::Test {
    OwnedImage boardImage;
    // Borrowed from boardImage, so a test that replaces the image has to set this pointer again.
    Board* board = nullptr;
    GameState state;
    int liveBefore = 0;
    void SetUp() override {
        // Counted before the board exists, so the balance in TearDown includes the board as well
        // as the images a test makes for itself.
        liveBefore = liveImageCount();
        // Neither value is what a new game starts with, so NewGameStartsEmpty can tell that
        // startNewGame resets them.
        state.points = 77;
        state.level = 4;
        boardImage = startNewGame(state);
        board = boardImage.get();
    }
    void TearDown() override {
        // The board has to go before the count, or it would itself show up as one image too many.
        boardImage.reset();
        EXPECT_EQ(liveImageCount(), liveBefore);
    }
    void fillRow(int row, int colour = 2) {
        for (int c = 0; c < BOARD_COLUMNS; ++c) setPixel(board, c, row, static_cast<Colour>(colour));
    }
};

TEST_F(BoardFixture, NewGameStartsEmpty) {
    EXPECT_EQ(state.points, 0);
    EXPECT_EQ(state.level, 1);
    EXPECT_EQ(board->width, 18);
    EXPECT_EQ(board->height, 30);
    for (int i = 0; i < 18 * 30; ++i) ASSERT_EQ(board->pixels[i], 0u);
    // Rows run from 0 to 29. Row 30 is outside the image and reads as -1, which differs from the 0
    // of an empty cell.
    EXPECT_EQ(getPixel(board, 0, 30), -1);    // the floor
    OwnedImage second = startNewGame(state);  // every game has a board of its own
    EXPECT_NE(second.get(), board);
    // The move frees the first board, so `board` dangles until the next line sets it again. One
    // board is then left, hence liveBefore + 1.
    boardImage = std::move(second);
    board = boardImage.get();
    EXPECT_EQ(liveImageCount(), liveBefore + 1);
    // Both numbers differ from the expected ones, so the reset has to write x and y. At y = -4 the
    // four box rows are -4 to -1, all above the well.
    PiecePosition position{3, 7};
    resetPiecePosition(position);
    EXPECT_EQ(position.x, 8);
    EXPECT_EQ(position.y, -4);
}

TEST(Pieces, SpawnDrawsColourShapeAndTurnsInThatOrder) {
    // Tallies the 9 shapes by the 3 turn counts that the seeds lead to.
    int seen[9][3] = {};
    for (int seed = 0; seed < 300; ++seed) {
        // Draws the numbers that spawnPiece should draw, in the same order: colour 1 to 5, shape 0
        // to 8, turns 0 to 2. Each call advances the generator, so swapping two of them would
        // predict another piece.
        seedRandom(seed);
        const int colour = static_cast<int>(std::floor(randomUnit() * 5)) + 1;
        const int shape = static_cast<int>(std::floor(randomUnit() * 9));
        const int turns = static_cast<int>(std::floor(randomUnit() * 3));
        ++seen[shape][turns];
        // The expected piece: the table shape turned turns + 1 times.
        OwnedImage expected = createImage(PIECE_BOX, PIECE_BOX);
        // The shape table runs column by column: n / 4 is x and n % 4 is y, so entry 6 is the cell
        // at column 1, row 2.
        for (int n = 0; n < 16; ++n) setPixel(expected.get(), n / 4, n % 4, PIECE_SHAPES[shape][n] ? colour : 0);
        for (int t = 0; t <= turns; ++t) rotatePiece(expected.get(), PiecePosition{}, nullptr);

        // Seeding again makes spawnPiece start from the same first number instead of the fourth.
        seedRandom(seed);
        OwnedImage piece = spawnPiece();
        for (int i = 0; i < 16; ++i) ASSERT_EQ(piece->pixels[i], expected->pixels[i]) << "seed " << seed;
    }
    // Without this, a shape or turn that no seed reached would pass the comparison above
    // unnoticed.
    for (auto& shape : seen)
        for (int count : shape) EXPECT_GT(count, 0);  // every shape in every turn came up
}

TEST(Pieces, QuarterTurnMapsRowOneToColumnOne) {
    OwnedImage piece = makePiece({"....", "####", "....", "...."});
    rotatePiece(piece.get(), PiecePosition{}, nullptr);
    // A cell (x, y) goes to (y, 3 - x): row 1 becomes column 1, and the next turn takes column 1
    // to row 2, not back to row 1. In the corner below, (2, 2) goes to (2, 1).
    EXPECT_EQ(pictureOf(piece.get()), (Picture{".#..", ".#..", ".#..", ".#.."}));
    rotatePiece(piece.get(), PiecePosition{}, nullptr);
    EXPECT_EQ(pictureOf(piece.get()), (Picture{"....", "....", "####", "...."}));
    piece.reset();

    // The square and the three-cell corner turn inside the centre and keep their columns.
    const OwnedImage corner = makePiece({"....", ".##.", "..#.", "...."});
    rotatePiece(corner.get(), PiecePosition{}, nullptr);
    EXPECT_EQ(pictureOf(corner.get()), (Picture{"....", ".##.", ".#..", "...."}));
}

TEST_F(BoardFixture, MoveResults) {
    // The bar lies in box row 1, so at position (x, y) it covers columns x to x + 3 of board row y
    // + 1. That is why y = 28 is the floor and x = 14 the right wall.
    const OwnedImage barImage = makePiece({"....", "####", "....", "...."});
    PieceImage* bar = barImage.get();
    struct Case {
        const char* what;
        PiecePosition from;
        int dx, dy;
        bool landed;
        PiecePosition to;
    };
    const Case cases[] = {
        {"falls freely", {5, 3}, 0, 1, false, {5, 4}},
        {"rests on the floor", {5, 28}, 0, 1, true, {5, 28}},
        {"left wall: shifted back, unchanged", {0, 5}, -1, 0, false, {0, 5}},
        {"right wall: shifted back, unchanged", {14, 5}, 1, 0, false, {14, 5}},
        {"sideways into bricks is refused, not landed", {10, 26}, 1, 0, false, {10, 26}},
        {"down onto bricks lands", {11, 25}, 0, 1, true, {11, 25}},
        {"above the well nothing is tested", {12, -2}, 1, 0, false, {13, -2}},
        {"first tested move is -1 to 0", {12, -1}, 0, 1, true, {12, -1}},
    };
    // This brick serves two cases: from (10, 26) a step right would reach column 14 in row 27, and
    // from (11, 25) a step down would. The brick at (14, 1) stops the fall from y = -1 to 0.
    setPixel(board, 14, 27, 5);
    setPixel(board, 14, 1, 5);
    for (const Case& c : cases) {
        // movePiece changes the position it is given, so each case works on a copy.
        PiecePosition position = c.from;
        EXPECT_EQ(movePiece(position, c.dx, c.dy, bar, board), c.landed) << c.what;
        EXPECT_EQ(position.x, c.to.x) << c.what;
        EXPECT_EQ(position.y, c.to.y) << c.what;
    }
}

TEST_F(BoardFixture, APieceAboveTheWellPassesThroughBricks) {
    fillRow(0);
    fillRow(1);
    const OwnedImage barImage = makePiece({"....", "####", "....", "...."});
    PieceImage* bar = barImage.get();
    PiecePosition position{6, -4};
    // At y = -1 the bar already lies in the filled row 0, and still the move is allowed. Only the
    // step to y = 0 is tested and refused.
    for (int y = -3; y <= -1; ++y) {
        EXPECT_FALSE(movePiece(position, 0, 1, bar, board));
        EXPECT_EQ(position.y, y);
    }
    EXPECT_TRUE(movePiece(position, 0, 1, bar, board));  // box row 1 would meet row 1
}

TEST_F(BoardFixture, TurnAtTheWallThenTheWallRuleShiftsOntoBricks) {
    // Upright bar in box column 1 at x = -1: the turn lays it across columns -1..2.
    const OwnedImage barImage = makePiece({".#..", ".#..", ".#..", ".#.."});
    PieceImage* bar = barImage.get();
    setPixel(board, 3, 12, 4);
    PiecePosition position{-1, 10};
    rotatePiece(bar, position, board);  // column -1 is not tested, so the turn is allowed
    EXPECT_EQ(pictureOf(bar), (Picture{"....", "....", "####", "...."}));
    // A move by nothing still applies the wall rule, which takes x from -1 to 0. The bar then
    // covers columns 0 to 3 of row 12 instead of -1 to 2, and so reaches the brick.
    EXPECT_FALSE(movePiece(position, 0, 0, bar, board));
    EXPECT_EQ(position.x, 0);  // shifted without a test, onto the brick at (3, 12)
    EXPECT_FALSE(stampPiece(bar, position.x, position.y, board));
    // Colour 3 is makePiece's default, so column 3 shows that the stamp overwrote the brick of
    // colour 4.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(getPixel(board, c, 12), 3) << c;
}

TEST_F(BoardFixture, RefusedTurnLeavesThePiece) {
    const OwnedImage barImage = makePiece({"....", "####", "....", "...."});
    PieceImage* bar = barImage.get();
    setPixel(board, 6, 8, 1);  // under box column 1 once turned upright
    // Upright, the bar would fill column 6 in rows 6 to 9, and the brick in row 8 is in the way.
    // The refused turn must leave the image as it was.
    rotatePiece(bar, PiecePosition{5, 6}, board);
    EXPECT_EQ(pictureOf(bar), (Picture{"....", "####", "....", "...."}));
}

TEST_F(BoardFixture, StampReportsTheTopByTheBoxRow) {
    const OwnedImage lowImage = makePiece({"....", "....", ".##.", ".##."}, 5);
    PieceImage* low = lowImage.get();
    EXPECT_TRUE(stampPiece(low, 4, 0, board));  // box row 0 empty, still the top
    EXPECT_EQ(getPixel(board, 5, 2), 5);
    EXPECT_EQ(getPixel(board, 5, 1), 0);
    const OwnedImage highImage = makePiece({"####", "....", "....", "...."}, 2);
    PieceImage* high = highImage.get();
    // At box row 1 the result is false, although these cells lie higher than those of the low
    // piece, which reported the top from box row 0.
    EXPECT_FALSE(stampPiece(high, 10, 1, board));
    EXPECT_EQ(getPixel(board, 13, 1), 2);
    EXPECT_TRUE(stampPiece(high, 10, -2, board));  // cells above the well are dropped
    for (int c = 10; c < 14; ++c) EXPECT_EQ(getPixel(board, c, 0), 0);
}

TEST(Pieces, PromoteCopiesTheNextPieceAndDrawsANewOne) {
    const int liveBefore = liveImageCount();
    seedRandom(7);
    // Starts with all 16 cells filled, so a promotion that copied only the filled cells of the
    // next piece would leave extra ones behind.
    const OwnedImage currentImage = makePiece({"####", "####", "####", "####"}, 1);
    PieceImage* current = currentImage.get();
    OwnedImage next = spawnPiece();
    const Picture promoted = pictureOf(next.get());
    // The old next piece is read before the assignment replaces and frees it, so the count stays
    // at two images: the current piece and the new next one.
    next = promoteNextPiece(next.get(), current);
    EXPECT_EQ(pictureOf(current), promoted);  // empty cells copied too
    ASSERT_NE(next.get(), nullptr);
    EXPECT_EQ(liveImageCount(), liveBefore + 2);
}

}  // namespace
