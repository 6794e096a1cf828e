// The game loop on the virtual clock: gravity, keys and their delays, landings, rows, points and
// levels, pause, music and effects, and the end of a game.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/game_loop.h"
#include "game/line_clear.h"
#include "game_support.h"
#include "menu/highscores.h"

namespace {

using Picture = std::array<const char*, 4>;

void setPiece(PieceImage* piece, const Picture& rows, int colour = 3) {
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) setPixel(piece, k, j, rows[j][k] == '#' ? static_cast<Colour>(colour) : 0);
}

void fillRow(Board* board, int row, int colour = 2) {
    for (int c = 0; c < BOARD_COLUMNS; ++c) setPixel(board, c, row, static_cast<Colour>(colour));
}

bool pieceIs(const PieceImage* piece, const Picture& rows) {
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            if ((getPixel(piece, k, j) != 0) != (rows[j][k] == '#')) return false;
    return true;
}

constexpr Picture BAR = {"....", "####", "....", "...."};
constexpr Picture UPRIGHT = {".#..", ".#..", ".#..", ".#.."};

struct GameLoop : PlayFixture {
    Game game;
    double start = 0;
    void SetUp() override {
        PlayFixture::SetUp();
        seedRandom(3);
        startGame(game);
        start = timerSeconds();
    }
    void TearDown() override {
        endGame(game);
        PlayFixture::TearDown();
    }
    double now() const { return timerSeconds() - start; }
    // Plays passes until `done`, asked after each pass, holds or `seconds` of virtual time have gone by.
    template <typename Done>
    void playUntil(Done done, double seconds = 60) {
        do playPass(game);
        while (!done() && now() < seconds);
    }
    // Lands the current piece at once on the next pass, and plays the passes of its rows' flashes.
    void landAt(int x, int y) {
        game.position = {x, y};
        game.landed = true;
        do playPass(game);
        while (game.flash.row != -1);
    }
};

TEST_F(GameLoop, GravityAtLevelOneStepsALittleMoreThanEveryPointNineSeconds) {
    std::vector<double> steps;
    int frames = headlessFramesShown();
    bool firstDrawnAfterFirstStep = true;
    while (steps.size() < 4) {
        const int y = game.position.y;
        playPass(game);
        if (steps.empty() && headlessFramesShown() > frames + 1) firstDrawnAfterFirstStep = false;
        if (game.position.y != y) steps.push_back(now());
    }
    EXPECT_TRUE(firstDrawnAfterFirstStep);
    EXPECT_NEAR(steps[0], 0.904, 1e-9);  // the pass that sees more than 0.9 s moves, then sleeps
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i] - steps[i - 1], 0.902, 1e-9);

    // The well is first drawn in the pass after the first step.
    const int before = headlessFramesShown();
    playPass(game);
    EXPECT_EQ(headlessFramesShown(), before + 1);
}

TEST_F(GameLoop, AtLevelTenThePieceFallsOnEveryPass) {
    game.state.level = 10;
    setPiece(game.current.get(), BAR);
    for (int pass = 1; pass <= 20; ++pass) {
        playPass(game);
        EXPECT_EQ(game.position.y, SPAWN_Y + pass);
    }
}

TEST_F(GameLoop, HoldingLeftMovesAColumnEveryElevenHundredthsAndABit) {
    setPiece(game.current.get(), UPRIGHT);
    headlessPressKey(timerSeconds(), KEY_LEFT);
    std::vector<double> moves;
    int x = game.position.x;
    playUntil(
        [&] {
            if (game.position.x != x) moves.push_back(now());
            x = game.position.x;
            return moves.size() == 5;
        },
        2);
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_NEAR(moves[0], 0.002, 1e-9);
    for (size_t i = 1; i < moves.size(); ++i) EXPECT_NEAR(moves[i] - moves[i - 1], 0.112, 1e-9);
    EXPECT_EQ(game.position.x, SPAWN_X - 5);
}

TEST_F(GameLoop, TurnWaitsForItsDelayAfterASidewaysMove) {
    setPiece(game.current.get(), BAR);
    headlessPressKey(timerSeconds(), KEY_RIGHT);
    headlessReleaseKey(timerSeconds() + 0.01, KEY_RIGHT);
    headlessPressKey(timerSeconds() + 0.05, KEY_UP);
    double turnedAt = -1;
    playUntil(
        [&] {
            if (!pieceIs(game.current.get(), BAR)) turnedAt = now();
            return turnedAt >= 0;
        },
        1);
    // Right acted at 1 ms; Up acts in the first pass that starts more than 0.15 s later, at
    // 152 ms, and that pass ends at 154 ms.
    EXPECT_NEAR(turnedAt, 0.154, 1e-9);
}

TEST_F(GameLoop, DownStartsADropThatLastsUntilTheLanding) {
    setPiece(game.current.get(), BAR);
    headlessPressKey(timerSeconds(), KEY_DOWN);
    headlessReleaseKey(timerSeconds() + 0.001, KEY_DOWN);
    int passes = 0;
    playUntil(
        [&] {
            ++passes;
            return game.state.points == 5;
        },
        5);
    EXPECT_EQ(game.state.points, 5);
    // 33 rows down from y = -4 to the floor (bar in box row 1 rests at y = 28), one per pass,
    // then the refused step and the landing on the next pass.
    EXPECT_EQ(passes, 34);
    EXPECT_EQ(getPixel(game.board.get(), SPAWN_X, 29), 3);
    EXPECT_FALSE(game.dropping);
}

TEST_F(GameLoop, ASidewaysMoveInThePassOfARefusedStepSlidesInsteadOfLanding) {
    setPiece(game.current.get(), UPRIGHT);  // box column 1: board column x + 1
    for (int row = 10; row < BOARD_ROWS; ++row) setPixel(game.board.get(), 8, row, 4);
    game.position = {7, 6};  // resting on the stack in column 8
    game.lastGravityTime = timerSeconds() - 5;
    headlessPressKey(timerSeconds(), KEY_RIGHT);
    headlessReleaseKey(timerSeconds() + 0.001, KEY_RIGHT);
    playPass(game);
    EXPECT_FALSE(game.landed);
    EXPECT_EQ(game.position.x, 8);
    playUntil([&] { return game.state.points == 5; }, 60);
    for (int row = 26; row < BOARD_ROWS; ++row) EXPECT_EQ(getPixel(game.board.get(), 9, row), 3) << row;
}

TEST_F(GameLoop, TwentyLandingsMakeLevelTwoShownInTheSameLanding) {
    for (int landing = 1; landing <= 20; ++landing) {
        fillBox(game.board.get(), 0, 0, 17, 29, 0);
        landAt(8, 20);
        EXPECT_EQ(game.state.points, 5 * landing);
        EXPECT_EQ(game.state.level, landing < 20 ? 1 : 2);
    }
    EXPECT_TRUE(textShown(game.font.get(), 650, 202, "0000000100"));
    EXPECT_TRUE(textShown(game.font.get(), 685, 282, "02"));
}

TEST_F(GameLoop, LevelChecksAndRows) {
    struct Case {
        std::int32_t points;
        int level;
        int fullRows;
        std::int32_t pointsAfter;
        int levelAfter;
    };
    const Case cases[] = {
        {95, 1, 2, 140, 2},  // 95 + 5 + 20 + 20 rises one level only
        {195, 2, 0, 200, 3},
        {60000, 10, 1, 60025, 10},  // never above 10
        {51195, 9, 0, 51200, 10},
    };
    for (const Case& c : cases) {
        fillBox(game.board.get(), 0, 0, 17, 29, 0);
        for (int r = 0; r < c.fullRows; ++r) fillRow(game.board.get(), 29 - r);
        game.state.points = c.points;
        game.state.level = static_cast<std::uint8_t>(c.level);
        landAt(8, 10);
        EXPECT_EQ(game.state.points, c.pointsAfter) << c.points;
        EXPECT_EQ(game.state.level, c.levelAfter) << c.points;
        EXPECT_EQ(findFullRow(game.board.get()), -1);
    }
}

// Every pass returns: a landing that clears two rows runs over thirteen passes, each flash
// picture's pass ending with that picture's pause, and the landing's pass ends with the last.
TEST_F(GameLoop, ALandingShowsEachFlashPictureInAPassOfItsOwn) {
    fillRow(game.board.get(), 28);
    fillRow(game.board.get(), 29);
    std::vector<int> pauses;
    headlessOnPause([&](int milliseconds) { pauses.push_back(milliseconds); });
    std::vector<std::vector<int>> passes;
    std::vector<std::int32_t> points;
    game.position = {8, 10};
    game.landed = true;
    do {
        pauses.clear();
        playPass(game);
        passes.push_back(pauses);
        points.push_back(game.state.points);
    } while (game.flash.row != -1);
    const std::vector<int> flash[] = {{100}, {100}, {100}, {100}, {50}};
    std::vector<std::vector<int>> expected = {{1, 100}};
    expected.insert(expected.end(), std::begin(flash), std::end(flash));
    expected.push_back({100});  // the first row removed and the second one's first picture
    expected.insert(expected.end(), std::begin(flash), std::end(flash));
    expected.push_back({1});  // the second row removed, then the rest of the landing's pass
    EXPECT_EQ(passes, expected);
    EXPECT_EQ(points, (std::vector<std::int32_t>{5, 5, 5, 5, 5, 5, 25, 25, 25, 25, 25, 25, 45}));
    EXPECT_FALSE(game.landed);
    EXPECT_DOUBLE_EQ(now(), 0.002 + 2 * 0.55);
}

TEST_F(GameLoop, PauseStopsEverythingButTheClockAndP) {
    playPass(game);
    headlessPressKey(timerSeconds(), KEY_P);
    headlessReleaseKey(timerSeconds() + 0.001, KEY_P);
    playPass(game);
    ASSERT_TRUE(game.paused);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(textShown(game.font.get(), 370, 10 + 30 * i, "PAUSE")) << i;

    const PiecePosition position = game.position;
    const double lastGravity = game.lastGravityTime;
    headlessPressKey(timerSeconds() + 0.3, KEY_M);
    headlessPressKey(timerSeconds() + 0.3, KEY_S);
    headlessPressKey(timerSeconds() + 0.3, KEY_LEFT);
    const int framesBefore = headlessFramesShown();
    while (now() < 2.0) playPass(game);
    EXPECT_EQ(game.position.y, position.y);
    EXPECT_EQ(game.position.x, position.x);
    EXPECT_EQ(game.music.state, MusicSwitch::On);
    EXPECT_TRUE(game.soundOn);
    EXPECT_EQ(game.lastGravityTime, lastGravity);
    EXPECT_EQ(headlessFramesShown(), framesBefore);  // nothing is redrawn

    headlessReleaseKey(timerSeconds(), KEY_M);
    headlessReleaseKey(timerSeconds(), KEY_S);
    headlessReleaseKey(timerSeconds(), KEY_LEFT);
    headlessPressKey(timerSeconds(), KEY_P);
    headlessReleaseKey(timerSeconds() + 0.001, KEY_P);
    playPass(game);
    EXPECT_FALSE(game.paused);
    playPass(game);  // the timers ran on: the first pass after resuming steps at once
    EXPECT_EQ(game.position.y, position.y + 1);
}

TEST_F(GameLoop, NoticesOfTheSwitches) {
    headlessPressKey(timerSeconds(), KEY_M);
    headlessPressKey(timerSeconds(), KEY_S);
    headlessReleaseKey(timerSeconds() + 0.001, KEY_M);
    headlessReleaseKey(timerSeconds() + 0.001, KEY_S);
    playPass(game);  // both keys act in one pass: each uses the pass's time since the last key
    EXPECT_EQ(game.music.state, MusicSwitch::StopPending);
    EXPECT_FALSE(game.soundOn);
    EXPECT_TRUE(textShown(game.font.get(), 230, 10, "Musik Aus"));
    EXPECT_TRUE(textShown(game.font.get(), 230, 30, "Sound Aus"));
}

TEST_F(GameLoop, EffectsPlayOnTheirChannelsOnlyWhileTheSoundIsOn) {
    endGame(game);
    writeSoundFiles();
    seedRandom(3);
    game = Game{};
    startGame(game);

    landAt(8, 10);
    EXPECT_STREQ(soundStreamFileName(soundChannelStream(4)), "snd0.snd");
    EXPECT_EQ(soundChannelVolume(4), 80);
    EXPECT_EQ(soundChannelStarts(4), 1u);

    fillBox(game.board.get(), 0, 0, 17, 29, 0);
    fillRow(game.board.get(), 29);
    landAt(8, 10);
    EXPECT_STREQ(soundStreamFileName(soundChannelStream(3)), "snd1.snd");
    EXPECT_EQ(soundChannelVolume(3), 80);
    EXPECT_EQ(soundChannelStarts(4), 2u);

    // A refused turn still clicks.
    setPiece(game.current.get(), BAR);
    game.position = {5, 6};
    setPixel(game.board.get(), 6, 8, 1);
    headlessPressKey(timerSeconds() + 0.3, KEY_UP);
    headlessReleaseKey(timerSeconds() + 0.301, KEY_UP);
    while (soundChannelStarts(2) == 0 && now() < 3) playPass(game);
    EXPECT_TRUE(pieceIs(game.current.get(), BAR));
    EXPECT_STREQ(soundStreamFileName(soundChannelStream(2)), "snd2.snd");
    EXPECT_EQ(soundChannelVolume(2), 80);

    fillBox(game.board.get(), 0, 0, 17, 29, 0);
    game.position = {8, SPAWN_Y};  // nothing lands while waiting for S
    headlessPressKey(timerSeconds() + 0.3, KEY_S);
    headlessReleaseKey(timerSeconds() + 0.301, KEY_S);
    while (game.soundOn && now() < 5) playPass(game);
    fillBox(game.board.get(), 0, 0, 17, 29, 0);
    fillRow(game.board.get(), 29);
    landAt(8, 10);
    EXPECT_EQ(soundChannelStarts(4), 2u);
    EXPECT_EQ(soundChannelStarts(3), 1u);
    EXPECT_EQ(game.state.points, 5 + 25 + 25);
}

TEST_F(GameLoop, MusicSwitchedOffAndOnRestartsFromItsBeginning) {
    endGame(game);
    writeSoundFiles();
    game = Game{};
    startGame(game);
    playPass(game);
    EXPECT_STREQ(soundStreamFileName(soundChannelStream(5)), "game.snd");
    EXPECT_EQ(soundChannelVolume(5), 80);
    std::vector<std::int16_t> mix(2 * 4410);
    soundMix(mix.data(), 4410);
    EXPECT_EQ(FSOUND_Stream_GetPosition(game.music.stream.get()), 4410u);

    headlessPressKey(timerSeconds(), KEY_M);
    headlessReleaseKey(timerSeconds() + 0.001, KEY_M);
    playPass(game);
    playPass(game);
    EXPECT_EQ(game.music.state, MusicSwitch::Off);
    EXPECT_FALSE(soundStreamPlaying(game.music.stream.get()));
    EXPECT_EQ(FSOUND_Stream_GetPosition(game.music.stream.get()), 0u);

    const unsigned starts = soundChannelStarts(5);
    headlessPressKey(timerSeconds() + 0.3, KEY_M);
    headlessReleaseKey(timerSeconds() + 0.301, KEY_M);
    while (game.music.state != MusicSwitch::On && now() < 3) playPass(game);
    playPass(game);
    EXPECT_TRUE(soundStreamPlaying(game.music.stream.get()));
    EXPECT_EQ(soundChannelStarts(5), starts + 1);
    EXPECT_EQ(FSOUND_Stream_GetPosition(game.music.stream.get()), 0u);
}

// What a game opens, its end closes: the music and the three effects, played or not.
TEST_F(GameLoop, TheEndClosesEveryStreamTheGameOpened) {
    endGame(game);
    writeSoundFiles();
    game = Game{};
    startGame(game);
    landAt(8, 10);
    SoundStream* const opened[] = {game.music.stream.get(), game.landingSound.get(), game.rowSound.get(),
                                   game.turnSound.get()};
    endGame(game);
    for (SoundStream* stream : opened) {
        EXPECT_NE(stream, nullptr);
        EXPECT_FALSE(FSOUND_Stream_Close(stream)) << "left open";
    }
}

TEST_F(GameLoop, ALandingWithTheBoxInRowZeroEndsTheGameAfterItsRowsAreScored) {
    setPiece(game.current.get(), {"....", "....", "####", "...."});
    for (int c = 0; c < BOARD_COLUMNS; ++c)
        if (c < 8 || c > 11) setPixel(game.board.get(), c, 2, 5);
    game.state.points = 40;
    landAt(8, 0);
    EXPECT_TRUE(game.gameOver);
    EXPECT_EQ(game.state.points, 40 + 5 + 20);
    EXPECT_EQ(findFullRow(game.board.get()), -1);
}

}  // namespace
