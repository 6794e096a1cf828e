// The pacer: the passes paced by the display's frames, the browser's and the desktop's (which also
// wakes for input): its rules on their own, then the game and the keys on the headless backend,
// which runs the same rules on a scripted real clock with frames at 60 Hz.
#include "platform/core/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "game/game_loop.h"
#include "game/line_clear.h"
#include "game_support.h"
#include "menu/main_menu.h"
#include "run_passes.h"

namespace {

constexpr double FRAME = 1.0 / 60;
constexpr double PASS_MS = 0.001;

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
        Pacer pacing{c.clock, c.resumed, true};
        pacePause(pacing, c.pause);
        EXPECT_EQ(passesWait(pacing, c.real), c.yields) << c.what;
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
        Pacer pacing{c.clock, 0};
        EXPECT_EQ(wakeResumes(pacing, c.frame), c.resumes) << c.what;
        EXPECT_NEAR(pacing.clock, c.clockAfter, 1e-9) << c.what;
        EXPECT_EQ(pacing.resumed, c.resumes ? c.frame : 0) << c.what;
    }
}

// A game on the headless backend, started paced by `pace` at 60 Hz with `observer` told of every
// pause, and ended with the test.
struct GameOnTheClock : PlayFixture {
    Game game;
    void startPaced(void (*pace)(double, double), std::function<void(int)> observer) {
        seedRandom(3);
        pace(FRAME, 0);
        headlessOnPause(std::move(observer));
        startGame(game);
    }
    void TearDown() override {
        endGame(game);
        PlayFixture::TearDown();
    }
};

// A game paced by frames; every pause is noted with the real time at which it began and the frame
// it belongs to.
struct PacedGame : GameOnTheClock {
    struct Pause {
        int milliseconds;
        double real;
        int frame;
    };
    std::vector<Pause> pauses;

    void SetUp() override {
        PlayFixture::SetUp();
        startPaced(headlessPaceByFrames,
                   [this](int ms) { pauses.push_back({ms, headlessRealSeconds(), headlessFramesWaited()}); });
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

// The desktop: the same clock, a wait that ends at the next refresh or at an input.

TEST(DesktopPacingRule, TheWaitEndsAtTheFirstRefreshAtOrAfterTheClockOrAtTheClockItself) {
    struct Case {
        const char* what;
        double clock, real;
        bool untilClock;
        double deadline;
    };
    const Case cases[] = {
        {"ahead: the next refresh", 10 * FRAME + 0.001, 10 * FRAME + 0.0005, false, 11 * FRAME},
        {"the clock on a refresh: that refresh", 12 * FRAME, 12 * FRAME - 0.0005, false, 12 * FRAME},
        {"a long pause: its end", 10 * FRAME + 0.1, 10 * FRAME, true, 10 * FRAME + 0.1},
        {"an input waits for the clock", 10 * FRAME + 0.001, 10 * FRAME + 0.0005, true, 10 * FRAME + 0.001},
        {"behind real time: no wait", 10 * FRAME, 10 * FRAME + 0.002, false, 10 * FRAME + 0.002},
        {"level with real time: no wait", 10 * FRAME, 10 * FRAME, true, 10 * FRAME},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(waitDeadline(Pacer{c.clock, 0}, c.untilClock, c.real, FRAME, 0), c.deadline, 1e-12) << c.what;
}

// The passes said nothing changes before `quiet`: the wait sleeps until the refresh after it, a
// second at most.
TEST(DesktopPacingRule, AQuietStretchIsSleptThroughUntilTheRefreshAfterIt) {
    struct Case {
        const char* what;
        double quiet;
        bool untilClock;
        double deadline;
    };
    const double clock = 10 * FRAME + 0.001, real = 10 * FRAME + 0.0005;
    const Case cases[] = {
        {"quiet ahead: the refresh after it", 20 * FRAME + 0.002, false, 21 * FRAME},
        {"quiet on a refresh: that refresh", 20 * FRAME, false, 20 * FRAME},
        {"quiet behind the clock: the next refresh", 5 * FRAME, false, 11 * FRAME},
        {"quiet for ever: a second at most", 1e300, false, 71 * FRAME},
        {"a long pause or an input waiting: the clock", 20 * FRAME, true, clock},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(waitDeadline(Pacer{clock, 0}, c.untilClock, real, FRAME, c.quiet), c.deadline, 1e-12) << c.what;
}

// A game paced as the desktop paces it; every pause is noted with the game's and the real time at
// which it began, the piece's column, the pictures shown by then, and whether it is its pass's first.
struct InputPacedGame : GameOnTheClock {
    struct Pause {
        double clock, real;
        int x, shown, y;
        bool passBegins = false;
    };
    std::vector<Pause> pauses;
    bool passBegun = false;

    void SetUp() override {
        PlayFixture::SetUp();
        startPaced(headlessPaceByInput, [this](int) {
            pauses.push_back({timerSeconds(), headlessRealSeconds(), game.position.x, headlessFramesShown(),
                              game.position.y, std::exchange(passBegun, false)});
        });
    }
    // Until real time has come to `seconds` and the passes have caught up with it: after a quiet
    // stretch real time is ahead until they have.
    void playUntilReal(double seconds) {
        runPassesOf([&] {
            if (headlessRealSeconds() >= seconds && timerSeconds() >= seconds) return false;
            passBegun = true;
            playPass(game);
            return true;
        });
    }
    // The first pause from `from` on at which the piece stands elsewhere than before it.
    std::size_t firstMove(double from) const {
        std::size_t i = 0;
        while (i < pauses.size() && pauses[i].clock < from) ++i;
        const int x = pauses[i].x;
        while (i < pauses.size() && pauses[i].x == x) ++i;
        return i;
    }
};

TEST_F(InputPacedGame, AKeyBetweenTwoRefreshesActsAtItsOwnTimeAndItsPictureIsShownAtOnce) {
    const double key = 61.3 * FRAME;  // 5 ms after a refresh, 11.7 ms before the next
    headlessTypeKey(key, KEY_LEFT, "", 0.2);
    playUntilReal(1.5);
    const std::size_t moved = firstMove(1.0);
    ASSERT_LT(moved, pauses.size());
    // The wait after the pass that draws the move shows it, at the real time of its pause.
    std::size_t shown = moved + 1;
    while (shown < pauses.size() && pauses[shown].shown == pauses[moved].shown) ++shown;
    ASSERT_LT(shown, pauses.size());
    EXPECT_LE(pauses[shown - 1].real, key + 3 * PASS_MS) << "shown at once, not at the refresh " << 62 * FRAME;

    // The same game with 1 ms passes and nothing else: the key acts at the same game time.
    const double pacedMove = pauses[moved].clock;
    endGame(game);
    headlessReset();
    setupDisplay();
    seedRandom(3);
    pauses.clear();
    headlessOnPause([this](int) { pauses.push_back({timerSeconds(), 0, game.position.x, 0, game.position.y}); });
    startGame(game);
    headlessTypeKey(key, KEY_LEFT, "", 0.2);
    while (timerSeconds() < 1.5) playPass(game);
    EXPECT_NEAR(pacedMove, pauses[firstMove(1.0)].clock, 1e-9);
    EXPECT_GE(pacedMove, key);
}

TEST_F(InputPacedGame, ATapShorterThanARefreshMovesThePieceOnce) {
    const double taps[] = {0.004, 0.0003, 0};  // longer than a pass, shorter, none at all
    const double first = 1.0 + 0.3 * FRAME;
    for (int i = 0; i < 3; ++i) headlessTypeKey(first + 0.5 * i, KEY_LEFT, "", taps[i]);
    playUntilReal(first + 1.5);
    // Where the piece stood at a game time: as at the last pause before it.
    const auto columnAt = [&](double clock) {
        const auto after = std::find_if(pauses.begin(), pauses.end(), [&](const Pause& p) { return p.clock > clock; });
        return after == pauses.begin() ? -1 : std::prev(after)->x;
    };
    for (int i = 0; i < 3; ++i) {
        const double at = first + 0.5 * i;
        EXPECT_EQ(columnAt(at + 0.3), columnAt(at - 0.1) - 1) << "held " << taps[i];
    }
}

// Only while answering a key may they run a little ahead, ANSWER_LEAD_SECONDS: no pass begins
// further ahead (within one, its own pauses move game time on before the wait after it). Without a key the
// game has nothing to do but gravity's steps: it sleeps until the refresh after the next, and
// that refresh shows the step as it would have waking at every refresh.
TEST_F(InputPacedGame, PassesNeverRunAheadOfRealTimeAndWithoutKeysWakeOnlyForGravity) {
    headlessTypeKey(0.7003, KEY_LEFT, "", 0.3);
    headlessTypeKey(1.2111, KEY_UP, "", 0.02);
    playUntilReal(1.5);
    const int waitsBefore = headlessFramesWaited();
    const std::size_t from = pauses.size();
    playUntilReal(9.0);
    for (const Pause& p : pauses) {
        if (p.passBegins) { EXPECT_LE(p.clock, p.real + ANSWER_LEAD_SECONDS) << p.real; }
    }
    // Gravity in game time as with 1 ms passes: about 0.9 s a step at level 1.
    const int steps = pauses.back().y - pauses[from].y;
    EXPECT_NEAR(steps, 7.5 / 0.902, 1);
    EXPECT_LE(headlessFramesWaited() - waitsBefore, 2 * steps + 2) << "not one wait per refresh, " << 7.5 / FRAME;
    for (std::size_t i = from + 1; i < pauses.size(); ++i) {
        if (pauses[i].y == pauses[i - 1].y) continue;
        // The step moves the piece; the pass after it draws the move.
        const double refresh = std::ceil((pauses[i].clock + PASS_MS) / FRAME) * FRAME;
        std::size_t shown = i;
        while (shown < pauses.size() && pauses[shown].shown == pauses[i].shown) ++shown;
        ASSERT_LT(shown, pauses.size());
        // The wait before the pause that counts the picture is the one that showed it.
        EXPECT_LE(pauses[shown - 1].real, refresh + 1e-9) << "the step at " << pauses[i].clock;
    }
}

TEST_F(InputPacedGame, APausedGameWakesOnceASecond) {
    headlessTypeKey(1.0, KEY_P, "", 0.05);
    playUntilReal(2.0);
    ASSERT_TRUE(game.paused);
    const int waits = headlessFramesWaited(), y = game.position.y;
    playUntilReal(6.0);
    EXPECT_LE(headlessFramesWaited() - waits, 5);
    EXPECT_EQ(game.position.y, y);
    headlessTypeKey(6.5, KEY_P, "", 0.05);
    playUntilReal(7.0);
    EXPECT_FALSE(game.paused) << "a key still wakes it at once";
}

// A pause begun in the pass that also moved the piece (Left and P pressed together) leaves the
// move's redraw for the game's return: the paused game waits quietly all the same.
TEST_F(InputPacedGame, APauseBegunWithAMoveWakesOnceASecondToo) {
    headlessTypeKey(1.0, KEY_LEFT, "", 0.05);
    headlessTypeKey(1.0, KEY_P, "", 0.05);
    playUntilReal(2.0);
    ASSERT_TRUE(game.paused);
    ASSERT_TRUE(game.redraw) << "the move's redraw waits for the game's return";
    const int waits = headlessFramesWaited();
    playUntilReal(6.0);
    EXPECT_LE(headlessFramesWaited() - waits, 5);
}

TEST_F(InputPacedGame, ALateWakeCatchesUpATenthOfASecondAndSkipsTheRest) {
    playUntilReal(1.0);
    headlessHideFrames(headlessRealSeconds() + FRAME / 2, 11.0);  // a machine suspended for ten seconds
    playUntilReal(11.0 + FRAME / 2);
    const auto resumed = std::find_if(pauses.begin(), pauses.end(), [](const Pause& p) { return p.real >= 11.0; });
    ASSERT_NE(resumed, pauses.end());
    EXPECT_NEAR(resumed->clock, 11.0 - CATCH_UP_SECONDS, PASS_MS);
}

// The idle title wakes for the credits' steps and the panel's switch only, each shown at the
// refresh it would have been shown at waking at every refresh: the first at or after the pass
// that drew it.
struct InputPacedTitle : PlayFixture {};

TEST_F(InputPacedTitle, TheIdleTitleWakesOnlyForWhatMovesAndShowsEachAtItsRefresh) {
    headlessPaceByInput(FRAME);
    Title title;
    struct Change {
        double due;  // the refresh that shows it
        int shown;   // pictures shown before it
        double shownAt = -1;
    };
    std::vector<Change> changes;
    double lastStep = 0, lastSwitch = 0, lastPause = 0;
    int steps = 0, waits = -1;  // counted from half a second on
    headlessOnPause([&](int) {
        for (Change& change : changes)
            if (change.shownAt < 0 && headlessFramesShown() > change.shown) change.shownAt = lastPause;
        if (timerSeconds() > 0.5) {
            if (waits < 0) waits = headlessFramesWaited();
            if (title.lastScrollStep != lastStep) {
                changes.push_back({std::ceil(title.lastScrollStep / FRAME) * FRAME, headlessFramesShown()});
                ++steps;
            }
            // The highscores come with the pass after the switch.
            if (title.lastPanelSwitch != lastSwitch)
                changes.push_back(
                    {std::ceil((title.lastPanelSwitch + PASS_MS) / FRAME) * FRAME, headlessFramesShown()});
        }
        lastStep = title.lastScrollStep;
        lastSwitch = title.lastPanelSwitch;
        lastPause = headlessRealSeconds();
    });
    startTitle(title);
    runPassesOf([&] {
        if (headlessRealSeconds() >= 32 && timerSeconds() >= 32) return false;
        titlePass(title);
        return true;
    });
    headlessOnPause(nullptr);
    endTitle(title);

    EXPECT_EQ(title.view, PanelView::Highscores);
    EXPECT_GT(steps, 29.5 * 18);
    EXPECT_LT(steps, 29.5 * 20);
    // One wait per step, and one more where the step's own pauses end after the refresh it woke at.
    EXPECT_LE(headlessFramesWaited() - waits, 1.3 * steps) << "not " << 30 / FRAME;
    ASSERT_EQ(changes.size(), static_cast<std::size_t>(steps) + 1);
    for (const Change& change : changes) EXPECT_NEAR(change.shownAt, change.due, 1e-9);
}

// A bare loop of 1 ms pauses on the desktop's pacing: what it shows, and when.
struct InputPaced : ::testing::Test {
    void SetUp() override {
        headlessReset();
        setupDisplay();
        headlessPaceByInput(FRAME);
    }
    void TearDown() override { headlessOnPause(nullptr); }
    static void passUntilReal(double seconds) {
        runPassesOf([&] {
            if (headlessRealSeconds() >= seconds) return false;
            sleepFor(1);
            return true;
        });
    }
};

TEST_F(InputPaced, ARefreshWithAnUnchangedPictureShowsNothing) {
    passUntilReal(0.5);
    const int shown = headlessFramesShown(), waits = headlessFramesWaited();
    passUntilReal(1.5);
    EXPECT_EQ(headlessFramesShown(), shown);
    EXPECT_NEAR(headlessFramesWaited() - waits, 60, 1);
    setPixel(Screen(), 10, 10, WHITE);
    passUntilReal(2.5);
    EXPECT_EQ(headlessFramesShown(), shown + 1);
}

TEST_F(InputPaced, EachFlashPictureIsShownAsItsPauseBeginsAndForItsWholePause) {
    passUntilReal(0.5);
    // Just woken at a refresh: the game's clock is most of a refresh behind real time.
    const int waits = headlessFramesWaited();
    runPassesOf([&] {
        if (headlessFramesWaited() != waits) return false;
        sleepFor(1);
        return true;
    });
    const double lag = headlessRealSeconds() - timerSeconds();
    ASSERT_GT(lag, FRAME / 2);
    struct Pause {
        int ms;
        double clock, real;
        int shown;
    };
    std::vector<Pause> pauses;
    headlessOnPause(
        [&](int ms) { pauses.push_back({ms, timerSeconds(), headlessRealSeconds(), headlessFramesShown()}); });
    const int shownBefore = headlessFramesShown();
    RowFlash flash;
    startRowFlash(flash, 12);
    runPassesOf([&] {
        if (flashShown(flash)) return false;
        showFlashPicture(flash);
        return true;
    });
    headlessOnPause(nullptr);
    ASSERT_EQ(pauses.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pauses[i].shown, shownBefore + i + 1) << "the picture of pause " << i << " shown as it begins";
        EXPECT_NEAR(pauses[i].clock - pauses[0].clock, 0.1 * i, 1e-9) << "game time as ever";
    }
    // The first picture is shorter by the lag the flash began with, at most a refresh; the others
    // last 100 ms of real time each.
    EXPECT_NEAR(pauses[1].real - pauses[0].real, 0.1 - lag, 1e-9);
    for (int i = 2; i < 6; ++i) EXPECT_NEAR(pauses[i].real - pauses[i - 1].real, 0.1, 1e-9) << i;
}

}  // namespace
