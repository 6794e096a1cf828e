// The picture in a window: where it lies at any window size, the nearest-neighbour copy of a part
// of it at 1:1 and above, the averaged copy below, and frames that carry exactly what drawing
// changed, so a window that is only sent those parts shows the Screen as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/flow.h"
#include "assets/font.h"
#include "flow_steps.h"
#include "game/game_loop.h"
#include "game_support.h"
#include "menu/highscores.h"
#include "menu/main_menu.h"
#include "platform/core/picture.h"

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
        {1600, 1200, {0, 0, 799, 599}},    {3840, 2160, {0, 0, 799, 599}},   {1280, 1024, {799, 599, 799, 599}},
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

// The plain box filter, for comparison: each pixel of a picture shown at width x height is the
// mean of the picture's bytes under it, each weighted by the share of its area that lies there.
std::vector<std::uint32_t> boxFiltered(const Image& picture, int width, int height) {
    std::vector<std::uint32_t> shown(static_cast<size_t>(width) * height);
    const double sx = static_cast<double>(picture.width) / width, sy = static_cast<double>(picture.height) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            double sum[3] = {};
            for (int j = static_cast<int>(y0); j < y1; ++j)
                for (int i = static_cast<int>(x0); i < x1; ++i) {
                    const double weight = (std::min(i + 1.0, x1) - std::max(i * 1.0, x0)) *
                                          (std::min(j + 1.0, y1) - std::max(j * 1.0, y0));
                    const Colour p = picture.pixels[static_cast<size_t>(j) * picture.width + i];
                    for (int c = 0; c < 3; ++c) sum[c] += weight * (p >> (16 - 8 * c) & 0xFF);
                }
            std::uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c)
                pixel |= static_cast<std::uint32_t>(std::lround(sum[c] / (sx * sy))) << (16 - 8 * c);
            shown[static_cast<size_t>(y) * width + x] = pixel;
        }
    return shown;
}

// Pixels of the placement further than 1 from the box filter in some channel, and pixels outside
// it that are not the window's own.
int awayFromBoxFilter(const Image& picture, const Window& window, const Placement& p) {
    const std::vector<std::uint32_t> expected = boxFiltered(picture, p.width, p.height);
    int away = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
            if (!inside) {
                away += window.at(x, y) != 0x12345678u;
                continue;
            }
            const std::uint32_t shown = window.at(x, y);
            const std::uint32_t wanted = expected[static_cast<size_t>(y - p.y) * p.width + (x - p.x)];
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>(shown >> shift & 0xFF) - static_cast<int>(wanted >> shift & 0xFF)) > 1) {
                    ++away;
                    break;
                }
        }
    return away;
}

struct Shrunk : PlayFixture {
    static constexpr std::pair<int, int> SIZES[] = {{720, 540}, {600, 450}, {400, 300}, {640, 600}, {780, 585}};
};

// Below 1:1 every shown pixel is the average of the picture pixels it covers: the title screen and
// a game, whole; the renderer's texture of the placed size takes the same copy.
TEST_F(Shrunk, EveryPixelIsTheAverageOfThePicturePixelsItCovers) {
    OwnedImage font = buildGameFont();
    drawTitleScreen(font.get());
    std::vector<Colour> title(Screen()->pixels, Screen()->pixels + 800 * 600);
    Game game;
    startGame(game);
    std::vector<Colour> playing(Screen()->pixels, Screen()->pixels + 800 * 600);
    endGame(game);
    for (std::vector<Colour>* screen : {&title, &playing})
        for (auto [width, height] : SIZES) {
            SCOPED_TRACE(testing::Message() << (screen == &title ? "title " : "game ") << width << "x" << height);
            const Image picture{800, 600, screen->data()};
            Window window(width, height);
            const Placement p = placePicture(width, height, 800, 600);
            const PixelRect written = copyScaled(picture, {0, 0, 799, 599}, p, window.view());
            EXPECT_EQ(written.left, p.x);
            EXPECT_EQ(written.top, p.y);
            EXPECT_EQ(written.right, p.x + p.width - 1);
            EXPECT_EQ(written.bottom, p.y + p.height - 1);
            EXPECT_EQ(awayFromBoxFilter(picture, window, p), 0);
        }
    // The canvas's byte order.
    const Image picture{800, 600, title.data()};
    Window plain(400, 300), swapped(400, 300);
    copyScaled(picture, {0, 0, 799, 599}, placePicture(400, 300, 800, 600), plain.view());
    copyScaled(picture, {0, 0, 799, 599}, placePicture(400, 300, 800, 600), swapped.view(true));
    for (size_t i = 0; i < plain.pixels.size(); ++i) {
        const std::uint32_t p = plain.pixels[i];
        ASSERT_EQ(swapped.pixels[i], (p & 0xFF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16) << i;
    }
}

// A part of the picture changed and sent alone, at any size below 1:1, leaves the window as the
// whole changed picture sent anew: every window pixel that reaches into the part is sent.
TEST_F(Shrunk, AChangedPartSendsEveryPixelItReaches) {
    std::vector<Colour> before(800 * 600), after(800 * 600);
    for (int i = 0; i < 800 * 600; ++i) {
        before[static_cast<size_t>(i)] = static_cast<Colour>(i * 2654435761u) & 0xFFFFFF;
        after[static_cast<size_t>(i)] = static_cast<Colour>(i * 40503u + 12345u) & 0xFFFFFF;
    }
    const PixelRect parts[] = {
        {460, 320, 679, 499}, {10, 10, 12, 12}, {799, 599, 799, 599}, {0, 0, 0, 0}, {221, 3, 578, 597}};
    for (auto [width, height] : SIZES)
        for (const PixelRect& part : parts) {
            SCOPED_TRACE(testing::Message() << width << "x" << height << " part " << part.left << "," << part.top);
            std::vector<Colour> picturePixels = before;
            const Image picture{800, 600, picturePixels.data()};
            const Placement p = placePicture(width, height, 800, 600);
            Window window(width, height), whole(width, height);
            copyScaled(picture, {0, 0, 799, 599}, p, window.view());
            for (int y = part.top; y <= part.bottom; ++y)
                for (int x = part.left; x <= part.right; ++x)
                    picturePixels[static_cast<size_t>(y) * 800 + x] = after[static_cast<size_t>(y) * 800 + x];
            const PixelRect sent = copyScaled(picture, part, p, window.view());
            copyScaled(picture, {0, 0, 799, 599}, p, whole.view());
            EXPECT_EQ(window.pixels, whole.pixels);
            // Exactly the footprint: from floor(left * s) to ceil((right + 1) * s) - 1.
            EXPECT_EQ(sent.left, p.x + part.left * p.width / 800);
            EXPECT_EQ(sent.right, p.x + ((part.right + 1) * p.width + 799) / 800 - 1);
            EXPECT_EQ(sent.top, p.y + part.top * p.height / 600);
            EXPECT_EQ(sent.bottom, p.y + ((part.bottom + 1) * p.height + 599) / 600 - 1);
        }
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
    playVisit();
    EXPECT_TRUE(entry);
    EXPECT_GT(pauses, 30000);
    EXPECT_EQ(differing, 0);
}

TEST_F(Frames, ARowFlashAndACreditsStepSendOnlyWhatTheyChange) {
    Game game;
    startGame(game);
    for (int c = 0; c < BOARD_COLUMNS; ++c) setPixel(game.board.get(), c, BOARD_ROWS - 1, 2);
    std::vector<PixelRect> frames;
    int differing = 0;
    headlessOnPause([&](int milliseconds) {
        if (milliseconds == 100) frames.push_back(headlessLastFrameArea());
        differing += !windowShowsScreen();
    });
    game.position = {SPAWN_X, 10};
    game.landed = true;
    do playPass(game);
    while (game.flash.row != -1);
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
    playScene(Scene::Title);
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
