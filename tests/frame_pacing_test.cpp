// The browser's pacing of passes by the display's frames: the rule on its own, then the game and
// the keys on the headless backend with a scripted real clock and frames at 60 Hz.
#include "platform/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/game_loop.h"
#include "game_support.h"

namespace {

constexpr double FRAME = 1.0 / 60;
constexpr double PASS_MS = 0.001;

// Runs `pass` in the platform's loop, which waits for the frames between passes, as the page does.
template <class Pass>
void runPassesOf(Pass pass) {
    static Pass* running = nullptr;
    running = &pass;
    runPasses([] { return (*running)(); });
}

TEST(FramePacingRule, APauseHandsThePageBackOnlyWhenTheClockIsAheadOrThePassesKeptItTooLong) {
    struct Case {
        const char* what;
        double clock, resumed;
        int pause;
        double real;
        bool yields;
        double clockAfter;
    };
    const Case cases[] = {
        {"behind real time: the next pass runs at once", 10.000, 10.000, 1, 10.002, false, 10.001},
        {"level with real time: still no yield", 10.000, 10.000, 1, 10.001, false, 10.001},
        {"ahead of real time: wait for a frame", 10.000, 10.000, 1, 10.0005, true, 10.001},
        {"a long pause from level: wait", 10.000, 10.000, 100, 10.000, true, 10.100},
        {"a long pause far behind: no wait", 10.000, 10.140, 100, 10.150, false, 10.100},
        {"behind, but the passes took BUSY_SECONDS", 10.000, 10.000, 1, 10.000 + BUSY_SECONDS, true, 10.001},
        {"a negative pause is none", 10.000, 10.000, -5, 9.999, true, 10.000},
    };
    for (const Case& c : cases) {
        FramePacing pacing{c.clock, c.resumed};
        EXPECT_EQ(pauseNeedsFrame(pacing, c.pause, c.real), c.yields) << c.what;
        EXPECT_NEAR(pacing.clock, c.clockAfter, 1e-12) << c.what;
    }
}

TEST(FramePacingRule, AFrameResumesOnceRealTimeHasReachedTheClockAndCatchesUpAtMostATenthOfASecond) {
    struct Case {
        const char* what;
        double clock, frame;
        bool resumes;
        double clockAfter;
    };
    const Case cases[] = {
        {"before the clock: keep waiting", 10.100, 10.0999, false, 10.100},
        {"at the clock", 10.100, 10.100, true, 10.100},
        {"a frame behind: all of it caught up", 10.000, 10.0167, true, 10.000},
        {"exactly the cap behind", 10.000, 10.100, true, 10.000},
        {"half a second late: the rest skipped", 10.000, 10.500, true, 10.400},
        {"ten seconds hidden", 10.000, 20.000, true, 19.900},
    };
    for (const Case& c : cases) {
        FramePacing pacing{c.clock, 0};
        EXPECT_EQ(frameResumes(pacing, c.frame), c.resumes) << c.what;
        EXPECT_NEAR(pacing.clock, c.clockAfter, 1e-9) << c.what;
        EXPECT_EQ(pacing.resumed, c.resumes ? c.frame : 0) << c.what;
    }
}

// A game on the headless backend paced by frames; every pause is noted with the real time at which
// it began and the frame it belongs to.
struct PacedGame : PlayFixture {
    Game game;
    struct Pause {
        int milliseconds;
        double real;
        int frame;
    };
    std::vector<Pause> pauses;

    void SetUp() override {
        PlayFixture::SetUp();
        seedRandom(3);
        headlessPaceByFrames(FRAME);
        headlessOnPause([this](int ms) { pauses.push_back({ms, headlessRealSeconds(), headlessFramesWaited()}); });
        startGame(game);
    }
    void TearDown() override {
        endGame(game);
        PlayFixture::TearDown();
    }
    void playUntilReal(double seconds) {
        runPassesOf([&] {
            if (headlessRealSeconds() >= seconds) return false;
            playPass(game);
            return true;
        });
    }
    // The game's milliseconds of pauses run in each frame the game went on at, from `from` on.
    std::vector<int> pausedPerFrame(double from) const {
        std::vector<int> perFrame;
        int frame = -1;
        for (const Pause& p : pauses) {
            if (p.real < from) continue;
            if (p.frame != frame) perFrame.push_back(0);
            frame = p.frame;
            perFrame.back() += p.milliseconds;
        }
        return perFrame;
    }
};

TEST_F(PacedGame, EachFrameRunsTheFramesWorthOfPassesBackToBackAndShowsOnePicture) {
    playUntilReal(1.0);
    const int framesBefore = headlessFramesWaited(), shownBefore = headlessFramesShown();
    playUntilReal(3.0);
    const std::vector<int> perFrame = pausedPerFrame(1.0);
    ASSERT_GE(perFrame.size(), 100u);
    for (std::size_t i = 1; i + 1 < perFrame.size(); ++i) {  // the ends may be cut by the window
        EXPECT_GE(perFrame[i], 16) << "frame " << i;
        EXPECT_LE(perFrame[i], 18) << "frame " << i;
    }
    // Every frame waited for was one the game went on at, and none showed more than one picture.
    const int frames = headlessFramesWaited() - framesBefore;
    EXPECT_NEAR(frames, 120, 1);
    EXPECT_LE(headlessFramesShown() - shownBefore, frames);
}

TEST_F(PacedGame, TheGameClockKeepsUpWithRealTimeWithinAFrame) {
    for (double until = 0.5; until <= 6; until += 0.5) {
        playUntilReal(until);
        EXPECT_GT(timerSeconds(), headlessRealSeconds() - FRAME) << until;
        EXPECT_LE(timerSeconds(), headlessRealSeconds() + 2 * PASS_MS) << until;
    }
    // Gravity in game time as without frames: about 0.9 s a step at level 1.
    const double y = game.position.y;
    playUntilReal(9.0);
    EXPECT_NEAR(game.position.y - y, 3.0 / 0.902, 1);
}

TEST_F(PacedGame, ALateFrameCatchesUpATenthOfASecondOfPassesAndSkipsTheRest) {
    headlessHideFrames(1.0, 1.49);  // the next frame at 1.5 s
    playUntilReal(1.6);
    const std::vector<int> perFrame = pausedPerFrame(1.4);
    ASSERT_GE(perFrame.size(), 2u);
    EXPECT_NEAR(perFrame[0], 100 + 1, 2) << "the frame at 1.5 s runs the tenth it catches up";
    EXPECT_NEAR(perFrame[1], 17, 1) << "then a frame's worth again";
    for (const Pause& p : pauses) EXPECT_FALSE(p.real > 1.0 + FRAME && p.real < 1.49) << p.real;
}

TEST_F(PacedGame, AHiddenTabRunsNoPassesAndGoesOnWhereItWasWithOneStepOfGravity) {
    playUntilReal(1.0);
    runPassesOf([&] {
        playPass(game);
        return false;
    });
    const PiecePosition before = game.position;
    const GameState stateBefore = game.state;
    const double hidden = headlessRealSeconds() + FRAME / 2, shownAgain = hidden + 10.0;
    headlessHideFrames(hidden, shownAgain);
    playUntilReal(shownAgain + 0.1);  // a tenth caught up and a tenth more: no second step at 0.9 s
    for (const Pause& p : pauses) EXPECT_FALSE(p.real > hidden && p.real < shownAgain) << p.real;
    EXPECT_EQ(game.position.x, before.x);
    EXPECT_EQ(game.position.y, before.y + 1);
    EXPECT_EQ(game.state.points, stateBefore.points);
    EXPECT_NEAR(timerSeconds(), shownAgain + 0.1, FRAME);
}

TEST_F(PacedGame, ALongPauseLastsItsLengthInFramesWithThePictureShownFirst) {
    playUntilReal(1.0);
    lockScreen();  // a batch drawn, not yet shown
    unlockScreen();
    const double real = headlessRealSeconds();
    const int frames = headlessFramesWaited(), shown = headlessFramesShown();
    runPassesOf([] {
        sleepFor(100);
        return false;
    });
    EXPECT_GE(headlessRealSeconds() - real, 0.1 - FRAME);
    EXPECT_LE(headlessRealSeconds() - real, 0.1 + FRAME);
    EXPECT_GE(headlessFramesWaited() - frames, 6);
    EXPECT_LE(headlessFramesWaited() - frames, 7);
    EXPECT_EQ(headlessFramesShown() - shown, 1);
}

// The keys a browser delivers while the page waits for a frame are taken by the first pass of that
// frame, as a batch: a tap is seen by that one pass only, a held key by every pass until its release.
TEST(PacedKeys, KeysArrivingBetweenFramesAreSeenFromTheFirstPassOfTheNextFrame) {
    headlessReset();
    headlessPaceByFrames(FRAME);
    const double frame3 = 3 * FRAME, frame6 = 6 * FRAME;
    headlessPressKey(frame3 - 0.008, KEY_UP);  // a tap between frames 2 and 3
    headlessReleaseKey(frame3 - 0.004, KEY_UP);
    headlessPressKey(frame6 - 0.010, KEY_LEFT);  // held from before frame 6 into frame 8
    headlessReleaseKey(8 * FRAME - 0.005, KEY_LEFT);
    struct Seen {
        double real;
        bool up, left;
    };
    std::vector<Seen> passes;
    runPassesOf([&] {
        if (headlessRealSeconds() >= 10 * FRAME) return false;
        passes.push_back({headlessRealSeconds(), isKeyDown(KEY_UP), isKeyDown(KEY_LEFT)});
        sleepFor(1);
        return true;
    });
    int upPasses = 0;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const Seen& s = passes[i];
        const bool firstOfFrame3 = s.real == frame3 && (i == 0 || passes[i - 1].real < frame3);
        EXPECT_EQ(s.up, firstOfFrame3) << "pass " << i << " at " << s.real;
        upPasses += s.up;
        const bool leftHeld = s.real >= frame6 && s.real < 8 * FRAME;
        EXPECT_EQ(s.left, leftHeld) << "pass " << i << " at " << s.real;
    }
    EXPECT_EQ(upPasses, 1);
}

// Passes slower than their pauses (a slow device) never catch up with real time: the page still
// waits for a frame every BUSY_SECONDS, and the game's clock stays within a late frame's reach.
TEST(PacedPasses, PassesSlowerThanTheirPausesStillLetThePageShowItsFrames) {
    headlessReset();
    headlessPaceByFrames(FRAME, 0.002);
    double lastWait = 0;
    int frames = 0;
    runPassesOf([&] {  // each pass looks at the frame its predecessor waited for
        if (headlessFramesWaited() != frames) {
            EXPECT_LE(headlessRealSeconds() - lastWait, BUSY_SECONDS + 0.002 + FRAME) << headlessRealSeconds();
            frames = headlessFramesWaited();
            lastWait = headlessRealSeconds();
        }
        EXPECT_GE(timerSeconds(), headlessRealSeconds() - CATCH_UP_SECONDS - BUSY_SECONDS - 0.002);
        if (headlessRealSeconds() >= 2.0) return false;
        sleepFor(1);
        return true;
    });
    EXPECT_GE(frames, 30);
}

}  // namespace
