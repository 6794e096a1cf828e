// Keys as the game reads them: the set-1 map of the real keyboard, keys held and tapped, the
// system's repeats, the press buffer and the Windows-1252 text.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/sdl/sdl_keys.h"

namespace {

TEST(KeyMap, GameKeysAndTheirKeypadTwins) {
    struct Case {
        SDL_Scancode sdl;
        int set1;
    };
    for (const Case c : {Case{SDL_SCANCODE_UP, 72},
                         {SDL_SCANCODE_LEFT, 75},
                         {SDL_SCANCODE_RIGHT, 77},
                         {SDL_SCANCODE_DOWN, 80},
                         {SDL_SCANCODE_KP_8, 72},
                         {SDL_SCANCODE_KP_4, 75},
                         {SDL_SCANCODE_KP_6, 77},
                         {SDL_SCANCODE_KP_2, 80},
                         {SDL_SCANCODE_M, 50},
                         {SDL_SCANCODE_S, 31},
                         {SDL_SCANCODE_P, 25},
                         {SDL_SCANCODE_SPACE, 57},
                         {SDL_SCANCODE_ESCAPE, 1},
                         {SDL_SCANCODE_RETURN, 28},
                         {SDL_SCANCODE_KP_ENTER, 28},
                         {SDL_SCANCODE_BACKSPACE, 14},
                         {SDL_SCANCODE_Z, 44},
                         {SDL_SCANCODE_Y, 21}})
        EXPECT_EQ(SDL_TO_SET1[c.sdl], c.set1) << SDL_GetScancodeName(c.sdl);
    for (int set1 : SDL_TO_SET1) EXPECT_TRUE(set1 >= 0 && set1 < 128);
}

TEST(KeyMap, WhichPressesArriveAsText) {
    auto key = [](SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) { return SDL_Keysym{scancode, sym, mod, 0}; };
    EXPECT_TRUE(producesText(key(SDL_SCANCODE_A, SDLK_a)));
    EXPECT_TRUE(producesText(key(SDL_SCANCODE_APOSTROPHE, 0xE4)));  // ä on a German keyboard
    EXPECT_FALSE(producesText(key(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL)));
    EXPECT_FALSE(producesText(key(SDL_SCANCODE_UP, SDLK_UP)));
    EXPECT_FALSE(producesText(key(SDL_SCANCODE_KP_8, SDLK_KP_8)));
    EXPECT_TRUE(producesText(key(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM)));
}

// One pass: its pause, then the key queries, which all see the same batch of events.
bool passSees(int scancode, int pauseMs = 1) {
    sleepFor(pauseMs);
    const bool first = isKeyDown(scancode);
    EXPECT_EQ(isKeyDown(scancode), first) << "two queries of one pass disagree";
    return first;
}

TEST(Keyboard, AKeyIsDownWhileHeldAndATapForThePassThatTakesIt) {
    headlessReset();
    headlessPressKey(0.0002, KEY_LEFT);
    headlessReleaseKey(0.0005, KEY_LEFT);  // a tap shorter than a pass
    headlessPressKey(0.0025, KEY_DOWN);
    headlessReleaseKey(0.0055, KEY_DOWN);
    std::string seen;
    for (int pass = 1; pass <= 8; ++pass) {
        sleepFor(1);
        seen += isKeyDown(KEY_LEFT) ? 'L' : isKeyDown(KEY_DOWN) ? 'D' : '.';
    }
    // The passes take their batches at 1, 2, 3 ... ms: the tap in the first, Down from 3 to 5 ms.
    EXPECT_EQ(seen, "L.DDD...");
}

TEST(Keyboard, TheSystemsRepeatsChangeNothingForAHeldKey) {
    headlessReset();
    headlessKeyRepeat(0.1, 0.02);
    headlessPressKey(0.0, KEY_LEFT);
    headlessReleaseKey(0.2005, KEY_LEFT);
    int downPasses = 0;
    for (int pass = 0; pass < 250; ++pass) downPasses += passSees(KEY_LEFT);
    EXPECT_EQ(downPasses, 200);
    // Only the buffer of presses gets them: the press and the repeats at 100, 120 ... 200 ms.
    int presses = 0;
    for (std::string key = readKey(); !key.empty(); key = readKey()) presses += key == "\xFF\x4B";
    EXPECT_EQ(presses, 7);
}

TEST(Keyboard, ALongPauseTakesWhatArrivedDuringIt) {
    headlessReset();
    headlessPressKey(0.010, KEY_UP);  // a tap while the game pauses 100 ms
    headlessReleaseKey(0.020, KEY_UP);
    headlessPressKey(0.050, KEY_DOWN);  // pressed during the pause and still held after it
    EXPECT_FALSE(passSees(KEY_UP, 100));
    EXPECT_TRUE(isKeyDown(KEY_DOWN));
    EXPECT_EQ(readKey(), "\xFF\x48");  // the buffer keeps the tap's press for a name entry
    // The same tap within short pauses is seen once.
    headlessPressKey(0.1005, KEY_UP);
    headlessReleaseKey(0.1007, KEY_UP);
    EXPECT_TRUE(passSees(KEY_UP));
    EXPECT_FALSE(passSees(KEY_UP));
}

TEST(Keyboard, PressBufferKeepsTheLastFifteen) {
    headlessReset();
    headlessPressKey(0, KEY_ENTER);
    headlessPressKey(0, KEY_BACKSPACE);
    headlessPressKey(0, KEY_TAB);
    headlessPressKey(0, KEY_ESCAPE);
    headlessPressKey(0, KEY_UP);
    headlessClickClose(0);
    headlessTypeText(0, "\xE4");
    EXPECT_EQ(readKey(), "\r");
    EXPECT_EQ(readKey(), "\b");
    EXPECT_EQ(readKey(), "\t");
    EXPECT_EQ(readKey(), "\x1B");
    EXPECT_EQ(readKey(), "\xFF\x48");
    EXPECT_EQ(readKey(), "\xFFk");
    EXPECT_EQ(readKey(), "\xE4");
    EXPECT_EQ(readKey(), "");

    headlessTypeText(0, "abcdefghijklmnopq");
    sleepFor(1);  // 17 presses: the oldest two are dropped
    std::string kept;
    for (std::string key = readKey(); !key.empty(); key = readKey()) kept += key;
    EXPECT_EQ(kept, "cdefghijklmnopq");
}

TEST(Keyboard, Utf8TextBecomesWindows1252) {
    EXPECT_EQ(utf8ToWindows1252("äöüßÄÖÜ€"), "\xE4\xF6\xFC\xDF\xC4\xD6\xDC\x80");
    EXPECT_EQ(utf8ToWindows1252("a\u2603b"), "ab");  // a snowman is not in the set
    EXPECT_EQ(utf8ToWindows1252("„Zoë“ – ‰"), "\x84Zo\xEB\x93 \x96 \x89");
    EXPECT_EQ(utf8ToWindows1252("\xC3"), "");  // a cut sequence is dropped
}

}  // namespace
