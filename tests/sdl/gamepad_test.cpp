// A gamepad plays the whole game on the real SDL backend: SDL's virtual pad stands in for one, in
// a virtual X server. The screens see the same keys as from the keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "../flow_steps.h"
#include "../run_passes.h"
#include "app/startup.h"
#include "game/game_loop.h"
#include "menu/main_menu.h"
#include "platform/sound/sound.h"
#include "virtual_pad.h"

namespace {

// Every test begins with a pad plugged in and taken up as a game controller, in a window.
struct Gamepad : ::testing::Test {
    VirtualPad pad;

    static void SetUpTestSuite() { startUp(); }
    void SetUp() override {
        ASSERT_TRUE(screenReady()) << "needs an X display";
        ASSERT_NE(pad.joystick, nullptr) << SDL_GetError();
        ASSERT_TRUE(takenUp(pad)) << "the pad was not taken up as a game controller";
    }
    // Whether `seen` holds within a second of 1 ms passes, run in the platform's loop, which reads
    // the window's and the pads' events as it waits between them.
    static bool withinASecond(const std::function<bool()>& seen) {
        const double end = timerSeconds() + 1;
        bool held = false;
        runPassesOf([&] {
            if (timerSeconds() >= end) return false;
            sleepFor(1);
            held = seen();
            return !held;
        });
        return held;
    }
    // Whether the key reads as held within a second of passes.
    static bool keySeen(int scancode, bool down = true) {
        return withinASecond([&] { return isKeyDown(scancode) == down; });
    }
    // Whether the game reads the pad: its west button (S) is seen held, then released.
    static bool takenUp(VirtualPad& pad) {
        pad.set(SDL_CONTROLLER_BUTTON_X, true);
        const bool held = keySeen(KEY_S);
        pad.set(SDL_CONTROLLER_BUTTON_X, false);
        return held && keySeen(KEY_S, false);
    }
    // Plays passes in the platform's loop until `done` holds, for at most two seconds.
    static bool playUntil(Game& game, const std::function<bool()>& done) {
        const double end = timerSeconds() + 2;
        runPassesOf([&] {
            if (done() || timerSeconds() >= end) return false;
            playPass(game);
            return true;
        });
        return done();
    }
};

TEST_F(Gamepad, PlaysTheGameWithoutAKeyboard) {
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    ASSERT_TRUE(keySeen(KEY_DOWN)) << "the d-pad is not read as the arrow keys";
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    ASSERT_TRUE(keySeen(KEY_DOWN, false));

    pad.set(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(playScene(Scene::Title).choice, MenuChoice::Play) << "Start on the title screen starts a game";
    pad.set(SDL_CONTROLLER_BUTTON_START, false);

    Game game;
    startGame(game);
    game.lastGravityTime = timerSeconds() + 3600;  // the piece stays where the pad puts it
    const int x = game.position.x;
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_TRUE(playUntil(game, [&] { return game.position.x == x - 2; })) << "the d-pad moves the piece";
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);

    pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_TRUE(playUntil(game, [&] { return game.position.x == x; })) << "so does the left stick";
    pad.stick(SDL_CONTROLLER_AXIS_LEFTX, 0);

    const double turnedBefore = game.lastKeyTime;
    OwnedImage before = createImage(4, 4);
    blit(before.get(), 0, 0, game.current.get(), BlitMode::Copy);
    pad.set(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_TRUE(playUntil(game, [&] { return game.lastKeyTime != turnedBefore; })) << "south turns";
    pad.set(SDL_CONTROLLER_BUTTON_A, false);
    before.reset();

    // Start is one tap of the keys it stands for: it acts once the last key's delay has passed.
    EXPECT_TRUE(playUntil(game, [&] { return timerSeconds() - game.lastKeyTime > 0.3; }));
    pad.set(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_TRUE(playUntil(game, [&] { return game.paused; })) << "Start pauses";
    pad.set(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_TRUE(playUntil(game, [&] { return timerSeconds() - game.lastKeyTime > 0.3; }));
    EXPECT_TRUE(game.paused) << "a press of Start pauses once, it does not repeat";
    pad.set(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_TRUE(playUntil(game, [&] { return !game.paused; })) << "and resumes";
    pad.set(SDL_CONTROLLER_BUTTON_START, false);

    // A pad plugged in during the game works at once; one unplugged lets go of what it held.
    pad.unplug();
    VirtualPad second;
    ASSERT_NE(second.joystick, nullptr) << SDL_GetError();
    playPass(game);  // the pad is taken up when the game next reads its keys
    const int at = game.position.x;
    second.set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_TRUE(playUntil(game, [&] { return game.position.x > at; })) << "a pad plugged in mid-game";
    second.unplug();
    playPass(game);
    const int left = game.position.x;
    EXPECT_FALSE(playUntil(game, [&] { return game.position.x != left; })) << "the unplugged pad still holds Right";
    EXPECT_FALSE(isKeyDown(KEY_RIGHT));
    endGame(game);
}

// Start soon after a move is kept until P may act, then pauses once; one not yet taken when a game
// ends never pauses the next.
TEST_F(Gamepad, StartActsOncePerPressHoweverSoonAfterAMove) {
    Game game;
    startGame(game);
    game.lastGravityTime = timerSeconds() + 3600;
    const int x = game.position.x;
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    ASSERT_TRUE(playUntil(game, [&] { return game.position.x == x - 1; }));
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    const double moved = game.lastKeyTime;
    // The virtual pad's state is read, not its events: a press lasts a few passes, within 0.1 s.
    auto pressStart = [&](Game& g) {
        pad.set(SDL_CONTROLLER_BUTTON_START, true);
        const double until = timerSeconds() + 0.03;
        while (timerSeconds() < until) playPass(g);
        pad.set(SDL_CONTROLLER_BUTTON_START, false);
    };
    pressStart(game);
    EXPECT_LT(timerSeconds() - moved, 0.1);
    EXPECT_TRUE(playUntil(game, [&] { return game.paused; })) << "a Start right after a move was lost";
    EXPECT_GT(game.lastKeyTime - moved, 0.25);
    EXPECT_FALSE(playUntil(game, [&] { return !game.paused; })) << "one press paused and resumed";

    pressStart(game);
    EXPECT_TRUE(playUntil(game, [&] { return !game.paused; })) << "Start resumes";
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    ASSERT_TRUE(playUntil(game, [&] { return game.position.x == x; }));
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    pad.set(SDL_CONTROLLER_BUTTON_START, true);  // held across the end of the game
    const double until = timerSeconds() + 0.03;
    while (timerSeconds() < until) playPass(game);
    EXPECT_FALSE(game.paused) << "too soon after the move";
    endGame(game);

    Game next;
    startGame(next);
    const double start = timerSeconds();
    EXPECT_FALSE(playUntil(next, [&] { return next.paused || timerSeconds() - start > 0.6; }) && next.paused)
        << "the Start of the last game paused the next";
    pad.set(SDL_CONTROLLER_BUTTON_START, false);
    endGame(next);
}

// In the name entry the pad's picker buttons make steps of their own, kept only while it lasts.
TEST_F(Gamepad, PickerStepsOnlyDuringANameEntry) {
    // Whether the first step read within a second is the one wanted.
    auto stepSeen = [](PickerStep wanted) {
        PickerStep step = PickerStep::None;
        withinASecond([&] { return (step = readPickerStep()) != PickerStep::None; });
        return step == wanted;
    };
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    sleepFor(20);
    EXPECT_FALSE(stepSeen(PickerStep::Next)) << "a step outside a name entry was kept";
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_UP, false);

    beginTextEntry();
    struct Press {
        SDL_GameControllerButton button;
        PickerStep step;
    };
    for (const Press p : {Press{SDL_CONTROLLER_BUTTON_DPAD_UP, PickerStep::Next},
                          {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PickerStep::Previous},
                          {SDL_CONTROLLER_BUTTON_A, PickerStep::Take},
                          {SDL_CONTROLLER_BUTTON_B, PickerStep::Delete}}) {
        pad.set(p.button, true);
        EXPECT_TRUE(stepSeen(p.step)) << "button " << p.button;
        pad.set(p.button, false);
        EXPECT_FALSE(stepSeen(p.step)) << "a held button steps once, button " << p.button;
    }
    pad.stick(SDL_CONTROLLER_AXIS_LEFTY, -32767);
    EXPECT_TRUE(stepSeen(PickerStep::Next)) << "stick up";
    pad.stick(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.stick(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    EXPECT_TRUE(stepSeen(PickerStep::Previous)) << "stick down";
    pad.stick(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.set(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_TRUE(keySeen(KEY_ENTER)) << "Start ends the name";
    pad.set(SDL_CONTROLLER_BUTTON_START, false);
    endTextEntry();
    EXPECT_FALSE(isKeyDown(KEY_ENTER)) << "the name entry's end lets go of Start";
}

}  // namespace
