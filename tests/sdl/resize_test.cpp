// The real window resized again and again, and taken fullscreen and back, while the title scrolls
// and a game plays, in a virtual X server: SDL makes its window surface anew (or, SDL 3 under
// sdl2-compat, rewrites it in place) whenever it reads the window's events, and the picture must
// never be drawn into memory SDL has let go of. The sanitizer build reports it if it is.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "../flow_steps.h"
#include "../working_folder.h"
#include "app/startup.h"
#include "platform/backend.h"
#include "platform/core/graphics.h"

namespace {

// Resizes the window titled Stapelo through the X server, as a player's window manager would,
// from a thread of its own until it is told to stop.
struct Resizer {
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::thread thread{[this] {
        const char* sizes[] = {"640 480", "1024 700", "333 250", "800 600", "1000 300", "500 900"};
        for (int i = 0; !stop; ++i) {
            const std::string command =
                std::string("xdotool search --name '^Stapelo$' windowsize ") + sizes[i % 6] + " >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) ++done;
        }
    }};
    ~Resizer() { finish(); }
    void finish() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

// A key as the window gets it from SDL; Alt+Enter when `alt`.
void pushKey(SDL_Keycode key, SDL_Scancode scancode, bool down, bool alt = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    SDL_PushEvent(&event);
}
void toggleFullscreen() { pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, true, true); }

TEST(WindowSurface, ResizedAndFullscreenWhileTheTitleScrollsAndAGamePlays) {
    if (!screenReady()) startUp();
    ASSERT_TRUE(screenReady()) << "needs an X display";
    WorkingFolder folder;  // a game that ends may save the table
    folder.enter();
    keyboardReset();
    Resizer resizer;

    // The title scrolls for three seconds, going fullscreen and back every 0.4 s, then Space.
    Flow flow;
    double toggleAt = timerSeconds() + 0.4;
    const double titleEnds = timerSeconds() + 3;
    bool spaceDown = false;
    stepFlowUntil(flow, [&](const Flow& f) {
        if (timerSeconds() > toggleAt) {
            toggleFullscreen();
            toggleAt += 0.4;
        }
        if (!spaceDown && timerSeconds() > titleEnds) {
            pushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, true);
            spaceDown = true;
        }
        return f.scene == Scene::Game && f.started;
    });
    ASSERT_EQ(flow.scene, Scene::Game) << "Space started no game";
    pushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, false);

    // A game whose pieces all drop at once, to its end, with the same storm.
    pushKey(SDLK_DOWN, SDL_SCANCODE_DOWN, true);
    stepFlowUntil(flow, [&](const Flow& f) {
        if (timerSeconds() > toggleAt) {
            toggleFullscreen();
            toggleAt += 0.4;
        }
        return f.scene != Scene::Game;
    });
    pushKey(SDLK_DOWN, SDL_SCANCODE_DOWN, false);
    resizer.finish();
    EXPECT_GT(resizer.done, 20) << "the window was hardly resized";
    stepFlowUntil(flow, [](const Flow&) { return false; });  // the visit's end releases what it holds
    folder.leave();
}

}  // namespace
