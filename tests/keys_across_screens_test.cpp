// Keys act only while they are pressed: a key pressed or typed on one screen never acts on the
// next, a released key never acts again, and a tap still counts on the screen it was made on.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "flow_steps.h"
#include "game/game_loop.h"
#include "game_support.h"
#include "menu/highscores.h"
#include "menu/main_menu.h"
#include "menu/name_entry.h"
#include "platform/headless/headless.h"

namespace {

constexpr double TAP = 0.05;  // a player's tap: several passes long

// Set-1 scancodes of the letters a name is typed with.
int scancodeOf(char c) {
    switch (c) {
    case ' ': return KEY_SPACE;
    case 'a': return 30;
    case 'b': return 48;
    case 'm':
    case 'M': return KEY_M;
    case 'o': return 24;
    case 'p': return KEY_P;
    case 's': return KEY_S;
    case 'x': return 45;
    default: ADD_FAILURE() << "no scancode for " << c; return 0;
    }
}

void tap(double at, int scancode, double held = TAP) {
    headlessPressKey(at, scancode);
    headlessReleaseKey(at + held, scancode);
}

// Typed like on a keyboard: each key pressed, typing its character, and released.
void typeKeys(double at, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        headlessTypeKey(at + 0.1 * static_cast<double>(i), scancodeOf(text[i]), text.substr(i, 1), TAP);
}

struct KeysAcrossScreens : PlayFixture {
    void SetUp() override {
        PlayFixture::SetUp();
        writeSoundFiles();
        seedRandom(5);
    }

    // A game with `script` run at its start, ended by holding Down from 1 s on.
    GameState game(const std::function<void(double start)>& script) {
        const double start = timerSeconds();
        script(start);
        headlessPressKey(start + 1, KEY_DOWN);
        const GameState result = playScene(Scene::Game).game.state;
        headlessReleaseKey(timerSeconds(), KEY_DOWN);
        return result;
    }
    // The name entry for a result that earns place 1, with `script` run as it begins; its name.
    std::string nameEntry(const std::function<void(double start)>& script) {
        saveHighscoreTable(HighscoreTable{});
        script(timerSeconds());
        playScene(Scene::NameEntry, {100, 1});
        return std::string(entryName(loadHighscoreTable()[0]));
    }
    // The title screen, left with Escape after 1 s unless something else acts first.
    std::string title() {
        const double start = timerSeconds();
        tap(start + 1, KEY_ESCAPE);
        bool musicStopped = false;
        headlessOnPause([&](int) {
            SoundStream* music = soundChannelStream(5);
            if (timerSeconds() - start > 0.1 && !(music && soundStreamPlaying(music))) musicStopped = true;
        });
        const MenuChoice choice = playScene(Scene::Title).choice;
        headlessOnPause(nullptr);
        char seen[64];
        std::snprintf(seen, sizeof seen, "%s after %.1f s, music %s", choice == MenuChoice::Quit ? "quit" : "play",
                      timerSeconds() - start, musicStopped ? "off" : "on");
        return seen;
    }
    // The first second of a game: whether its switches are as a new game has them.
    std::string nextGame() {
        Game g;
        startGame(g);
        while (timerSeconds() - g.lastGravityTime < 0.5) playPass(g);
        const std::string seen = std::string(g.soundOn ? "sound on" : "sound off") + (g.paused ? ", paused" : "");
        endGame(g);
        return seen;
    }
};

TEST_F(KeysAcrossScreens, NothingPressedOnOneScreenActsOnTheNext) {
    struct Case {
        const char* what;
        std::function<std::string(KeysAcrossScreens&)> run;
        std::string expected;
    };
    const Case cases[] = {
        {"Escape tapped in a game, then the title screen",
         [](KeysAcrossScreens& t) {
             t.game([](double start) { tap(start + 0.3, KEY_ESCAPE); });
             return t.title();
         },
         "quit after 1.0 s, music on"},
        {"Escape held into the last pass of a game, then the title screen",
         [](KeysAcrossScreens& t) {
             t.game([](double start) { headlessPressKey(start + 0.9, KEY_ESCAPE); });
             headlessReleaseKey(timerSeconds(), KEY_ESCAPE);
             return t.title();
         },
         "quit after 1.0 s, music on"},
        {"Space tapped in a game, then the title screen",
         [](KeysAcrossScreens& t) {
             t.game([](double start) { tap(start + 0.3, KEY_SPACE); });
             return t.title();
         },
         "quit after 1.0 s, music on"},
        {"Space and M typed in a name, then the title screen",
         [](KeysAcrossScreens& t) {
             t.nameEntry([](double start) {
                 typeKeys(start + 0.3, "Max Mo");
                 tap(start + 0.95, KEY_ENTER);
             });
             return t.title();
         },
         "quit after 1.0 s, music on"},
        {"Enter tapped in a game, then the name entry",
         [](KeysAcrossScreens& t) {
             t.game([](double start) { tap(start + 0.3, KEY_ENTER); });
             return t.nameEntry([](double start) {
                 typeKeys(start + 0.3, "ab");
                 tap(start + 0.6, KEY_ENTER);
             });
         },
         "ab"},
        {"Enter tapped on the title screen, then a game and the name entry",
         [](KeysAcrossScreens& t) {
             tap(timerSeconds() + 0.2, KEY_ENTER);
             tap(timerSeconds() + 0.5, KEY_SPACE);
             EXPECT_EQ(playScene(Scene::Title).choice, MenuChoice::Play);
             t.game([](double) {});
             return t.nameEntry([](double start) {
                 typeKeys(start + 0.3, "ab");
                 tap(start + 0.6, KEY_ENTER);
             });
         },
         "ab"},
        {"Start on the title screen, then the next game",
         [](KeysAcrossScreens& t) {
             headlessPressStart(timerSeconds() + 0.5);
             EXPECT_EQ(playScene(Scene::Title).choice, MenuChoice::Play);
             return t.nextGame();
         },
         "sound on"},
        {"Start kept at the end of a game, not yet acted, then the next game",
         [](KeysAcrossScreens& t) {
             Game g;
             startGame(g);
             const double start = timerSeconds();
             tap(start + 0.1, KEY_LEFT);
             headlessPressStart(start + 0.15);
             while (timerSeconds() - start < 0.3) playPass(g);  // P may act only 0.25 s after the move
             EXPECT_FALSE(g.paused);
             endGame(g);
             return t.nextGame();
         },
         "sound on"},
        {"Start pressed as the game ends, then the name entry",
         [](KeysAcrossScreens& t) {
             return t.nameEntry([](double start) {
                 headlessPressStart(start + 0.1);  // in the pause before the entry
                 typeKeys(start + 0.3, "ab");
                 tap(start + 0.6, KEY_ENTER);
             });
         },
         "ab"},
        {"Start in the name entry, then the title screen",
         [](KeysAcrossScreens& t) {
             t.nameEntry([](double start) {
                 typeKeys(start + 0.3, "a");
                 headlessPressStart(start + 0.5);
             });
             return t.title();
         },
         "quit after 1.0 s, music on"},
        {"S and P typed in a name, then the next game",
         [](KeysAcrossScreens& t) {
             t.nameEntry([](double start) {
                 typeKeys(start + 0.3, "sp");
                 tap(start + 0.45, KEY_ENTER);
             });
             return t.nextGame();
         },
         "sound on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(*this), c.expected);
        EXPECT_EQ(liveImageCount(), liveBefore);
    }
}

using GameKeys = KeysAcrossScreens;

// Within a game: a key acts while it is held, never after its release.
TEST_F(GameKeys, AReleasedKeyNeverActsAgain) {
    Game g;
    startGame(g);
    const double start = timerSeconds();
    auto playTo = [&](double seconds) {
        while (timerSeconds() - start < seconds) playPass(g);
    };

    // Held past the system's repeat delay, released between two of the game's own repeats.
    headlessKeyRepeat(0.25, 0.03);
    headlessPressKey(start + 0.1, KEY_LEFT);
    headlessReleaseKey(start + 0.45, KEY_LEFT);
    playTo(0.46);
    EXPECT_EQ(g.position.x, SPAWN_X - 4);
    playTo(1.0);
    EXPECT_EQ(g.position.x, SPAWN_X - 4) << "a move after the release";

    // Down tapped twice within its delay: the first starts a drop, the second is too soon and gone.
    tap(start + 1.1, KEY_DOWN);
    tap(start + 1.3, KEY_DOWN);
    playTo(1.8);
    EXPECT_EQ(g.state.points, 5) << "one landing";
    EXPECT_EQ(g.position.y, SPAWN_Y) << "the next piece was not dropped";
    endGame(g);
}

TEST_F(GameKeys, ATapDuringTheRowFlashDoesNothingAfterIt) {
    Game g;
    startGame(g);
    for (int c = 0; c < BOARD_COLUMNS; ++c) setPixel(g.board.get(), c, BOARD_ROWS - 1, 2);
    bool tapped = false;
    headlessOnPause([&](int milliseconds) {
        if (milliseconds != 100 || tapped) return;
        tapped = true;
        tap(timerSeconds() + 0.02, KEY_LEFT, 0.03);
        tap(timerSeconds() + 0.25, KEY_UP, 0.03);
    });
    const double keyTime = g.lastKeyTime;
    g.position = {SPAWN_X, 10};
    g.landed = true;
    do playPass(g);  // the landing, its row's flash, and the keys of the same pass
    while (g.flash.row != -1);
    for (int pass = 0; pass < 50; ++pass) playPass(g);
    EXPECT_TRUE(tapped);
    EXPECT_EQ(g.state.points, 25);
    EXPECT_EQ(g.position.x, SPAWN_X);
    EXPECT_EQ(g.lastKeyTime, keyTime) << "no key acted";
    endGame(g);
}

// Start is kept until P may act, then acts once, however soon after another key it came.
TEST_F(GameKeys, StartIsKeptUntilPMayActAndActsOnce) {
    struct Case {
        const char* what;
        std::vector<double> moves, starts;  // seconds after the game's start
        double pausedFrom;                  // the first pass after this pauses
    };
    const Case cases[] = {
        {"alone", {}, {0.5}, 0.5},
        {"0.05 s after a move: when the move's delay is over", {0.5}, {0.55}, 0.75},
        {"0.1 s after a move", {0.5}, {0.6}, 0.75},
        {"pressed twice before it acts: one press", {0.5}, {0.55, 0.6}, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        startGame(g);
        g.lastGravityTime = timerSeconds() + 3600;  // the piece stays where it is
        const double start = timerSeconds();
        for (const double at : c.moves) tap(start + at, KEY_LEFT, 0.01);
        for (const double at : c.starts) headlessPressStart(start + at);
        double pausedAt = -1;
        int toggles = 0;
        bool paused = false;
        while (timerSeconds() - start < 1.5) {
            playPass(g);
            if (g.paused == paused) continue;
            paused = g.paused;
            ++toggles;
            if (pausedAt < 0) pausedAt = timerSeconds() - start;
        }
        EXPECT_EQ(toggles, 1);
        EXPECT_GT(pausedAt, c.pausedFrom);
        EXPECT_LT(pausedAt, c.pausedFrom + 0.005);
        endGame(g);
    }
}

TEST_F(GameKeys, StartDuringTheRowFlashPausesAfterIt) {
    Game g;
    startGame(g);
    for (int c = 0; c < BOARD_COLUMNS; ++c) setPixel(g.board.get(), c, BOARD_ROWS - 1, 2);
    bool pressed = false;
    headlessOnPause([&](int milliseconds) {
        if (milliseconds != 100 || pressed) return;
        pressed = true;
        headlessPressStart(timerSeconds() + 0.02);
    });
    g.lastKeyTime = timerSeconds();  // a key has just acted: P may act only 0.25 s from now
    g.position = {SPAWN_X, 10};
    g.landed = true;
    do playPass(g);  // the landing and its row's flash
    while (g.flash.row != -1);
    headlessOnPause(nullptr);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(g.state.points, 25);
    playPass(g);
    EXPECT_TRUE(g.paused) << "the Start pressed during the flash";
    for (int pass = 0; pass < 400; ++pass) playPass(g);
    EXPECT_TRUE(g.paused) << "and only once";
    endGame(g);
}

// A tap shorter than a pass still acts, once, on the screen where it was made.
TEST_F(KeysAcrossScreens, AQuickTapActsOnceWhereItWasMade) {
    constexpr double QUICK = 0.0002;
    Game g;
    startGame(g);
    tap(timerSeconds() + 0.0101, KEY_LEFT, QUICK);
    while (timerSeconds() - g.lastGravityTime < 0.5) playPass(g);
    EXPECT_EQ(g.position.x, SPAWN_X - 1);
    endGame(g);

    EXPECT_EQ(nameEntry([](double start) {
                  typeKeys(start + 0.3, "x");
                  tap(start + 0.5003, KEY_ENTER, QUICK);
              }),
              "x");

    tap(timerSeconds() + 0.5003, KEY_SPACE, QUICK);
    EXPECT_EQ(playScene(Scene::Title).choice, MenuChoice::Play);
}

}  // namespace
