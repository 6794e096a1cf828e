// Keys act only while they are pressed: a key pressed or typed on one screen never acts on the
// next, a released key never acts again, and a tap still counts on the screen it was made on.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "game/game_loop.h"
#include "game_support.h"
#include "menu/highscores.h"
#include "menu/main_menu.h"
#include "menu/name_entry.h"
#include "platform/headless.h"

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
        const GameState result = runGame();
        headlessReleaseKey(timerSeconds(), KEY_DOWN);
        return result;
    }
    // The name entry for a result that earns place 1, with `script` run as it begins; its name.
    std::string nameEntry(const std::function<void(double start)>& script) {
        saveHighscoreTable(HighscoreTable{});
        script(timerSeconds());
        enterHighscore({100, 1});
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
        const MenuChoice choice = runMainMenu();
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
             EXPECT_EQ(runMainMenu(), MenuChoice::Play);
             t.game([](double) {});
             return t.nameEntry([](double start) {
                 typeKeys(start + 0.3, "ab");
                 tap(start + 0.6, KEY_ENTER);
             });
         },
         "ab"},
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
    for (int c = 0; c < BOARD_COLUMNS; ++c) setPixel(g.board, c, BOARD_ROWS - 1, 2);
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
    playPass(g);  // the landing, its row's flash, and the keys of the same pass
    for (int pass = 0; pass < 50; ++pass) playPass(g);
    EXPECT_TRUE(tapped);
    EXPECT_EQ(g.state.points, 25);
    EXPECT_EQ(g.position.x, SPAWN_X);
    EXPECT_EQ(g.lastKeyTime, keyTime) << "no key acted";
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
    EXPECT_EQ(runMainMenu(), MenuChoice::Play);
}

}  // namespace
