// A gamepad plays the whole game on the real SDL backend: SDL's virtual pad stands in for one, in
// a virtual X server. The screens see the same keys as from the keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/startup.h"
#include "game/game_loop.h"
#include "menu/main_menu.h"
#include "platform/sound.h"

namespace {

// A virtual pad laid out like a game controller: every button and axis SDL names.
struct VirtualPad {
    int deviceIndex = -1;
    SDL_Joystick* joystick = nullptr;
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "Testpad";
        deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        joystick = deviceIndex >= 0 ? SDL_JoystickOpen(deviceIndex) : nullptr;
    }
    ~VirtualPad() { unplug(); }
    void set(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void stick(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick, axis, value); }
    void unplug() {
        if (!joystick) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
};

struct Gamepad : ::testing::Test {
    static void SetUpTestSuite() { startUp(); }
    // Whether the key reads as held within a second of passes.
    static bool keySeen(int scancode, bool down = true) {
        const double end = timerSeconds() + 1;
        while (timerSeconds() < end) {
            sleepFor(1);
            if (isKeyDown(scancode) == down) return true;
        }
        return false;
    }
    // Plays passes until `done` holds, for at most two seconds of real time.
    static bool playUntil(Game& game, const std::function<bool()>& done) {
        const double end = timerSeconds() + 2;
        while (!done() && timerSeconds() < end) playPass(game);
        return done();
    }
};

TEST_F(Gamepad, PlaysTheGameWithoutAKeyboard) {
    ASSERT_TRUE(screenReady()) << "needs an X display";
    VirtualPad pad;
    ASSERT_NE(pad.joystick, nullptr) << SDL_GetError();
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    ASSERT_TRUE(keySeen(KEY_DOWN)) << "the pad was not taken up as a game controller";
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    ASSERT_TRUE(keySeen(KEY_DOWN, false));

    pad.set(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(runMainMenu(), MenuChoice::Play) << "Start on the title screen starts a game";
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
    Image* before = createImage(4, 4);
    blit(before, 0, 0, game.current, BlitMode::Copy);
    pad.set(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_TRUE(playUntil(game, [&] { return game.lastKeyTime != turnedBefore; })) << "south turns";
    pad.set(SDL_CONTROLLER_BUTTON_A, false);
    destroyImage(before);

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

}  // namespace
