// The picture in a window: where it lies at any window size, the nearest-neighbour copy of a part
// of it, and frames that carry exactly what drawing changed, so a window that is only sent those
// parts shows the Screen as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/flow.h"
#include "game/game_loop.h"
#include "game_support.h"
#include "menu/highscores.h"
#include "platform/picture.h"

namespace {

TEST(Picture, PlacementKeepsTheAspectBetweenBlackBars) {
    struct Case {
        int width, height;
        Placement expected;
    };
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600}},       {1000, 750, {0, 0, 1000, 750}}, {1920, 1080, {240, 0, 1440, 1080}},
        {3840, 2160, {480, 0, 2880, 2160}}, {1024, 768, {0, 0, 1024, 768}}, {800, 800, {0, 100, 800, 600}},
        {1280, 1024, {0, 32, 1280, 960}},   {640, 480, {0, 0, 640, 480}},   {801, 600, {0, 0, 800, 600}},
        {1001, 600, {100, 0, 800, 600}},    {0, 600, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Placement p = placePicture(c.width, c.height, 800, 600);
        EXPECT_EQ(p.x, c.expected.x) << c.width << "x" << c.height;
        EXPECT_EQ(p.y, c.expected.y) << c.width << "x" << c.height;
        EXPECT_EQ(p.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(p.height, c.expected.height) << c.width << "x" << c.height;
    }
}

struct Window {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Window(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0x12345678u) {}
    WindowPixels view(bool swap = false) {
        return {reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4, swap};
    }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Every window pixel in the placement shows the picture pixel the rule names, and only the
// copied area's pixels change; the bars are black.
TEST(Picture, CopiesTheNearestPicturePixelAndNothingElse) {
    Image picture{800, 600, nullptr};
    std::vector<Colour> pixels(800 * 600);
    for (int i = 0; i < 800 * 600; ++i)
        pixels[static_cast<size_t>(i)] = static_cast<Colour>(i * 2654435761u) & 0xFFFFFF;
    picture.pixels = pixels.data();
    struct Case {
        int width, height;
        PixelRect area;
    };
    const Case cases[] = {
        {800, 600, {0, 0, 799, 599}},      {800, 600, {460, 320, 679, 499}}, {1000, 750, {0, 0, 799, 599}},
        {1000, 750, {460, 320, 679, 499}}, {1920, 1080, {0, 0, 799, 599}},   {1920, 1080, {221, 3, 578, 597}},
        {640, 480, {0, 0, 799, 599}},      {640, 480, {10, 10, 12, 12}},     {1280, 1024, {799, 599, 799, 599}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " area " << c.area.left << "," << c.area.top);
        Window window(c.width, c.height);
        const Placement p = placePicture(c.width, c.height, 800, 600);
        const PixelRect written = copyScaled(picture, c.area, p, window.view());
        int wrong = 0, outside = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool inPlacement = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
                const int sx = inPlacement ? (x - p.x) * 800 / p.width : -1;
                const int sy = inPlacement ? (y - p.y) * 600 / p.height : -1;
                const bool shown =
                    inPlacement && sx >= c.area.left && sx <= c.area.right && sy >= c.area.top && sy <= c.area.bottom;
                const bool inWritten =
                    x >= written.left && x <= written.right && y >= written.top && y <= written.bottom;
                if (shown != inWritten) ++outside;
                if (shown && window.at(x, y) != pixels[static_cast<size_t>(sy) * 800 + sx]) ++wrong;
                if (!shown && window.at(x, y) != 0x12345678u) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(outside, 0) << "the rectangle written is exactly the pixels that show the area";
        fillBars(p, window.view());
        int bars = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (!(x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height)) bars += window.at(x, y) != 0;
        EXPECT_EQ(bars, 0);
    }
    Window canvas(800, 600);
    copyScaled(picture, {0, 0, 0, 0}, placePicture(800, 600, 800, 600), canvas.view(true));
    EXPECT_EQ(canvas.at(0, 0), (pixels[0] & 0xFF00u) | (pixels[0] >> 16 & 0xFFu) | (pixels[0] & 0xFFu) << 16);
}

// A window that is sent only what each frame changed shows the Screen, pause after pause, through
// a title screen (credits scrolling, the highscores), a game (moves, turns, notices, pause, drops)
// and a name entry.
struct Frames : PlayFixture {
    void SetUp() override {
        PlayFixture::SetUp();
        headlessWindow();  // from now on the window is sent only what frames carry
    }
    int framesChecked = -1;
    // Compared once per frame shown: between frames neither changes.
    bool windowShowsScreen() {
        if (headlessFramesShown() == framesChecked) return true;
        framesChecked = headlessFramesShown();
        return std::equal(Screen()->pixels, Screen()->pixels + 800 * 600, headlessWindow()->pixels);
    }
    static void tap(double at, int key) {
        headlessPressKey(at, key);
        headlessReleaseKey(at + 0.05, key);
    }
};

TEST_F(Frames, AWindowSentOnlyTheChangedPartsShowsTheScreen) {
    saveHighscoreTable(HighscoreTable{});  // every result earns a place
    tap(31, KEY_SPACE);                    // once the highscores have replaced the credits
    for (const auto& [at, key] : {std::pair{31.5, KEY_LEFT},
                                  {31.8, KEY_UP},
                                  {32.1, KEY_M},
                                  {32.4, KEY_S},
                                  {32.7, KEY_RIGHT},
                                  {33.0, KEY_P},
                                  {33.4, KEY_P}})
        tap(at, key);
    headlessPressKey(34, KEY_DOWN);
    int pauses = 0, differing = 0;
    bool entry = false;
    headlessOnPause([&](int) {
        ++pauses;
        differing += !windowShowsScreen();
        if (runningScene() == Scene::NameEntry && !entry) {  // the game is over
            entry = true;
            headlessReleaseKey(timerSeconds(), KEY_DOWN);
            headlessTypeText(timerSeconds() + 0.3, "W");
            tap(timerSeconds() + 0.6, KEY_ENTER);
        }
    });
    Flow flow;
    while (flow.scene != Scene::None) stepFlow(flow);
    EXPECT_TRUE(entry);
    EXPECT_GT(pauses, 30000);
    EXPECT_EQ(differing, 0);
}

TEST_F(Frames, ARowFlashAndACreditsStepSendOnlyWhatTheyChange) {
    Game game;
    startGame(game);
    for (int c = 0; c < BOARD_COLUMNS; ++c) setPixel(game.board, c, BOARD_ROWS - 1, 2);
    std::vector<PixelRect> frames;
    int differing = 0;
    headlessOnPause([&](int milliseconds) {
        if (milliseconds == 100) frames.push_back(headlessLastFrameArea());
        differing += !windowShowsScreen();
    });
    game.position = {SPAWN_X, 10};
    game.landed = true;
    playPass(game);
    endGame(game);
    ASSERT_EQ(frames.size(), 5u);
    for (const PixelRect& frame : frames) {  // the flashing row alone
        EXPECT_EQ(frame.left, 220);
        EXPECT_EQ(frame.right, 579);
        EXPECT_EQ(frame.top, 580);
        EXPECT_EQ(frame.bottom, 599);
    }

    // On the title screen a credits step sends the panel and nothing else.
    frames.clear();
    headlessOnPause([&](int) {
        if (timerSeconds() > 1 && timerSeconds() < 1.2) frames.push_back(headlessLastFrameArea());
        differing += !windowShowsScreen();
    });
    tap(1.5, KEY_ESCAPE);
    runMainMenu();
    ASSERT_FALSE(frames.empty());
    for (const PixelRect& frame : frames) {
        EXPECT_EQ(frame.left, 460);
        EXPECT_EQ(frame.top, 320);
        EXPECT_EQ(frame.right, 679);
        EXPECT_EQ(frame.bottom, 499);
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
