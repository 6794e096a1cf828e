// The game-over step on the virtual clock: where a result goes, what the screen shows, and how
// typed keys, Backspace, Enter and the cursor behave, down to the millisecond.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "assets/brick.h"
#include "assets/font.h"
#include "flow_steps.h"
#include "game_support.h"
#include "menu/highscore_banner.h"
#include "menu/name_entry.h"
#include "platform/headless/headless.h"
#include "sequences.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr double ENTRY_START = 0.2;     // the decision pause comes first
constexpr std::uint32_t POINTS = 5000;  // between the defaults' 5000 and 4000: place 7
constexpr int PLACE = 7;

HighscoreTable defaultTable() {
    HighscoreTable table{};
    for (int i = 0; i < HIGHSCORE_PLACES; ++i) {
        setEntryName(table[i], "NoName------");
        table[i].points = 10000 - 1000 * static_cast<std::uint32_t>(i);
    }
    return table;
}

HighscoreTable pointsTable(std::initializer_list<std::uint32_t> points) {
    HighscoreTable table{};
    int i = 0;
    for (const std::uint32_t p : points) table[i++].points = p;
    return table;
}

TEST(NameEntryPlace, FindPlaceOverTables) {
    struct Case {
        const char* what;
        HighscoreTable table;
        std::uint32_t points;
        std::optional<int> place;
    };
    const Case cases[] = {
        {"the last place's points", defaultTable(), 1000, std::nullopt},
        {"one more than the last place", defaultTable(), 1001, 10},
        {"above the best", defaultTable(), 10001, 1},
        {"equal to place 1 goes below it", defaultTable(), 10000, 2},
        {"equal to a run of places goes below all", pointsTable({9, 5, 5, 5, 1}), 5, 5},
        {"0 against places of 0", HighscoreTable{}, 0, std::nullopt},
        {"1 against places of 0", HighscoreTable{}, 1, 1},
        {"unsorted: the first beaten place", pointsTable({5, 10, 1, 8, 8, 8, 8, 8, 8, 8}), 7, 1},
        {"unsigned: above 2^31", pointsTable({0x80000000u, 0x7FFFFFFFu, 9, 9, 9, 9, 9, 9, 9, 9}), 0x80000000u, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(findPlace(c.table, c.points), c.place) << c.what;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string record(std::string_view name, std::uint32_t points) {
    std::string bytes(name);
    bytes.resize(HIGHSCORE_NAME_LENGTH, '\0');
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>(points >> (8 * b));
    return bytes;
}

std::string fileOf(const HighscoreTable& table) {
    std::string bytes;
    for (const HighscoreEntry& entry : table) bytes += record(entryName(entry), entry.points);
    return bytes;
}

int countPixels(const Image* image, int x1, int y1, int x2, int y2, Colour colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += getPixel(image, x, y) == colour;
    return n;
}

int millis(double seconds) { return static_cast<int>(std::lround(seconds * 1000)); }

// The file lives in the working directory; each case begins without it, and counts the images it
// leaves from there.
struct NameEntry : PlayFixture {
    void restart() override {
        fs::remove(HIGHSCORE_FILE);
        PlayFixture::restart();
        liveBefore = liveImageCount();
    }
};

TEST_F(NameEntry, ResultWithoutPlaceWritesTheDefaultsPausesAndDrawsNothing) {
    fillBox(Screen(), 0, 0, 799, 599, 0x00123456);
    sleepFor(0);  // shows the fill, so any frame after it is the entry's
    const int framesBefore = headlessFramesShown();
    playScene(Scene::NameEntry, {1000, 3});
    EXPECT_EQ(millis(timerSeconds()), 200);
    EXPECT_EQ(readFile(HIGHSCORE_FILE), fileOf(defaultTable()));
    EXPECT_EQ(countPixels(Screen(), 0, 0, 799, 599, 0x00123456), 800 * 600);
    EXPECT_EQ(headlessFramesShown(), framesBefore);
}

// The new result goes in with the typed name, everything below moves down and the old 10th drops out.
// The start ends with the pause before the decision; the step after it draws the screen at once.
TEST_F(NameEntry, TheDecisionFollowsThePauseInTheNextStep) {
    fillBox(Screen(), 0, 0, 799, 599, 0x00123456);
    Flow flow;
    flow.scene = Scene::NameEntry;
    flow.game.state = {POINTS, 1};
    stepFlow(flow);
    EXPECT_EQ(millis(timerSeconds()), 200);
    EXPECT_EQ(getPixel(Screen(), 0, 0), 0x00123456) << "nothing drawn before the decision";
    const int framesBefore = headlessFramesShown();
    stepFlow(flow);
    EXPECT_EQ(millis(timerSeconds()), 200) << "the decision does not pause";
    EXPECT_EQ(headlessFramesShown(), framesBefore + 1) << "the screen in one frame";
    EXPECT_EQ(getPixel(Screen(), 0, 0), 0);
    headlessPressKey(timerSeconds(), KEY_ENTER);
    stepFlowUntil(flow, [](const Flow&) { return false; });
    headlessReleaseKey(timerSeconds(), KEY_ENTER);
}

TEST_F(NameEntry, ResultIsInsertedAndTheWholeTableSaved) {
    struct Case {
        std::uint32_t points;
        int place;
        const char* typed;
    };
    for (const Case c : {Case{10001, 1, "Ab"}, {1001, 10, ""}, {POINTS, PLACE, "Mia"}}) {
        SCOPED_TRACE(c.points);
        restart();
        for (int i = 0; c.typed[i]; ++i) headlessTypeText(0.3 + 0.1 * i, std::string(1, c.typed[i]));
        headlessPressKey(0.9, KEY_ENTER);
        playScene(Scene::NameEntry, {static_cast<std::int32_t>(c.points), 5});

        HighscoreTable expected = defaultTable();
        for (int p = HIGHSCORE_PLACES; p > c.place; --p) expected[p - 1] = expected[p - 2];
        setEntryName(expected[c.place - 1], c.typed);
        expected[c.place - 1].points = c.points;
        EXPECT_EQ(readFile(HIGHSCORE_FILE), fileOf(expected));
        EXPECT_EQ(liveImageCount(), liveBefore);
    }
}

// What a game-over step leaves: the picture, the time it took, the frames shown, the console.
struct EntryRun {
    std::vector<Colour> screen;
    int milliseconds = 0, frames = 0;
    std::string errors;
};

EntryRun runEntry(std::uint32_t points) {
    seedRandom(19);
    fillBox(Screen(), 0, 0, 799, 599, 0x00123456);
    for (int i = 0; i < 3; ++i) headlessTypeText(0.3 + 0.1 * i, std::string(1, "Mia"[i]));
    headlessPressKey(0.7, KEY_ENTER);
    ::testing::internal::CaptureStderr();
    playScene(Scene::NameEntry, {static_cast<std::int32_t>(points), 2});
    EntryRun run;
    run.errors = ::testing::internal::GetCapturedStderr();
    run.screen.assign(Screen()->pixels, Screen()->pixels + 800 * 600);
    run.milliseconds = millis(timerSeconds());
    run.frames = headlessFramesShown();
    return run;
}

// A file that is there but cannot be read is never saved over, whatever the result: the step runs
// as it does with the default table that stands in for it, to the pixel and the millisecond, and
// one line on the console says why the file stays. A link to itself is such a file on a real disk.
TEST_F(NameEntry, FileThatCannotBeReadIsNeverSavedOver) {
    const std::string precious = fileOf(pointsTable({99999, 88888, 77777}));
    struct Fault {
        const char* what;
        void (*make)(const std::string& precious);
        std::string (*left)();  // what is there afterwards
        std::string kept;       // what must be
        const char* reason;
    };
    const Fault faults[] = {
        {"a read error",
         [](const std::string& bytes) {
             std::ofstream(HIGHSCORE_FILE, std::ios::binary) << bytes;
             headlessFailReads(true);
         },
         [] {
             headlessFailReads(false);
             return readFile(HIGHSCORE_FILE);
         },
         precious, "Input/output error"},
        {"a link to itself", [](const std::string&) { fs::create_symlink(HIGHSCORE_FILE, HIGHSCORE_FILE); },
         [] {
             return fs::is_symlink(HIGHSCORE_FILE) ? "-> " + fs::read_symlink(HIGHSCORE_FILE).string() : "replaced"s;
         },
         "-> "s + HIGHSCORE_FILE, "Too many levels of symbolic links"},
    };
    for (const Fault& fault : faults)
        for (const std::uint32_t points : {POINTS, 1000u}) {  // place 7 against the defaults, and none
            SCOPED_TRACE(std::string(fault.what) + ", " + std::to_string(points) + " points");
            restart();
            const EntryRun expected = runEntry(points);  // no file: the defaults, written and saved over
            ASSERT_EQ(expected.errors, "");

            restart();
            fault.make(precious);
            const EntryRun run = runEntry(points);
            EXPECT_EQ(fault.left(), fault.kept);
            EXPECT_EQ(temporaryFilesIn(), 0);
            EXPECT_EQ(run.errors, "stapelo: stapelo.hsc could not be read ("s + fault.reason +
                                      "); it stays as it is, and this game's result is not saved\n");
            EXPECT_EQ(run.milliseconds, expected.milliseconds);
            EXPECT_EQ(run.frames, expected.frames);
            EXPECT_TRUE(run.screen == expected.screen) << "the step's picture differs";
            EXPECT_EQ(run.milliseconds, points == POINTS ? 700 : 200) << "the entry runs until Enter";
            EXPECT_EQ(liveImageCount(), liveBefore);
        }
}

// Another copy of the game saves while this one's name is typed: its result stays, and this one's
// goes where it belongs in the table as it is then.
TEST_F(NameEntry, AResultSavedByAnotherCopyDuringTheEntryIsKept) {
    headlessTypeText(0.3, "Z");
    headlessPressKey(0.5, KEY_ENTER);
    Flow flow;
    flow.scene = Scene::NameEntry;
    flow.game.state = {POINTS, 1};
    stepFlowUntil(flow, [](const Flow&) { return timerSeconds() > 0.4; });
    ASSERT_EQ(flow.scene, Scene::NameEntry);
    saveResult(7500, "Erste");  // as the other copy does: place 4
    stepFlowUntil(flow, [](const Flow& f) { return f.scene != Scene::NameEntry; });

    HighscoreTable expected = defaultTable();
    insertResult(expected, 4, 7500);
    setEntryName(expected[3], "Erste");
    insertResult(expected, 8, POINTS);  // equal to the 5000 now at place 7: below it
    setEntryName(expected[7], "Z");
    EXPECT_EQ(readFile(HIGHSCORE_FILE), fileOf(expected));
}

TEST_F(NameEntry, EnterAlreadyHeldEndsAfterTheFirstPassWithAnEmptyName) {
    headlessPressKey(0.1, KEY_ENTER);
    headlessTypeText(0.1, "x");
    playScene(Scene::NameEntry, {POINTS, 1});
    EXPECT_EQ(millis(timerSeconds()), 201);
    EXPECT_EQ(readFile(HIGHSCORE_FILE).substr((PLACE - 1) * 16, 16), std::string(12, '\0') + "\x88\x13\0\0"s);
}

struct Stroke {
    double at;
    std::string text;  // typed, or
    int key = 0;       // pressed and let go after `held` seconds
    double held = 0.005;
};

Stroke typed(double at, std::string text) { return {at, std::move(text)}; }
Stroke key(double at, int scancode, double held = 0.005) { return {at, {}, scancode, held}; }

std::vector<Stroke> spaced(double from, std::string_view characters) {
    std::vector<Stroke> strokes;
    for (size_t i = 0; i < characters.size(); ++i)
        strokes.push_back(typed(from + 0.1 * i, std::string(1, characters[i])));
    return strokes;
}

TEST_F(NameEntry, TypedKeysMakeTheName) {
    struct Case {
        const char* what;
        std::vector<Stroke> strokes;
        std::string name;
    };
    const Case cases[] = {
        {"letters 100 ms apart", spaced(0.3, "Tester"), "Tester"},
        {"a second key within 60 ms is lost", {typed(0.3, "a"), typed(0.33, "b")}, "a"},
        {"60 ms after an edit is still too soon, 61 ms is not",
         {typed(0.3, "a"), typed(0.36, "b"), typed(0.361, "c")},
         "ac"},
        {"a key left over from the game is read in the first 60 ms and lost", {typed(0.0, "x"), typed(0.3, "y")}, "y"},
        {"Backspace takes the last character",
         join(spaced(0.3, "Tea"), std::vector{key(0.6, KEY_BACKSPACE)}, spaced(0.7, "s")), "Tes"},
        {"Backspace on an empty name restarts the interval",
         {key(0.3, KEY_BACKSPACE), typed(0.33, "a"), typed(0.4, "b")},
         "b"},
        {"a character read in the pass of a Backspace edit is lost",
         join(spaced(0.3, "ab"), std::vector{typed(0.6, "x"), key(0.6, KEY_BACKSPACE)}), "a"},
        {"held Backspace takes one character every 61 ms",
         join(spaced(0.3, "abcd"), std::vector{key(0.8, KEY_BACKSPACE, 0.07)}), "ab"},
        {"a 13th character is refused", spaced(0.3, "ABCDEFGHIJKLM"), "ABCDEFGHIJKL"},
        {"Escape, Tab and the arrows are lost",
         {key(0.3, KEY_ESCAPE), typed(0.4, "o"), key(0.5, KEY_TAB), key(0.6, KEY_LEFT), key(0.7, KEY_UP),
          typed(0.8, "k"), key(0.9, KEY_RIGHT), key(1.0, KEY_DOWN)},
         "ok"},
        // 255 (y with diaeresis) reads like the lead byte of an extended key and is lost with them.
        {"umlauts and the rest of Windows-1252 are kept as their bytes", spaced(0.3, "\xE4\xF6\xFC\xDF\xC4\x80\xFF"),
         "\xE4\xF6\xFC\xDF\xC4\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        double last = 0;
        for (const Stroke& s : c.strokes) {
            if (s.key) {
                headlessPressKey(s.at, s.key);
                headlessReleaseKey(s.at + s.held, s.key);
            } else {
                headlessTypeText(s.at, s.text);
            }
            last = std::max(last, s.at + s.held);
        }
        headlessPressKey(last + 0.2, KEY_ENTER);
        playScene(Scene::NameEntry, {POINTS, 1});
        EXPECT_EQ(entryName(loadHighscoreTable()[PLACE - 1]), c.name);
        EXPECT_EQ(liveImageCount(), liveBefore);
    }
}

// The cursor toggles in the first pass after more than 250 ms and shows with the next pass's redraw.
TEST_F(NameEntry, CursorFirstShowsAfter250msAndBlinksEvery250ms) {
    std::vector<std::pair<int, bool>> changes;  // virtual ms, cursor visible
    bool visible = false;
    headlessOnPause([&](int) {
        const bool now = countPixels(Screen(), 280, 440, 500, 459, 0x00FFFFFF) > 0;
        if (now != visible) changes.emplace_back(millis(timerSeconds()), now);
        visible = now;
    });
    headlessPressKey(1.2, KEY_ENTER);
    playScene(Scene::NameEntry, {POINTS, 1});
    const std::vector<std::pair<int, bool>> expected = {{452, true}, {703, false}, {954, true}};
    EXPECT_EQ(changes, expected);
}

// Every redraw clears the row's name area and the entry line; the row's points stay as drawn.
// 5000 is 32 pixels wide, so its points begin at 498 and the name area ends at 497.
TEST_F(NameEntry, RedrawClearsTheNameAreaUpToThePoints) {
    const int rowY = 80 + 20 * PLACE, rowRight = 497;
    headlessOnPause([&](int) {
        if (millis(timerSeconds()) != 250) return;
        fillBox(Screen(), 300, rowY, 540, rowY + 19, 0x00FF0000);
        fillBox(Screen(), 270, 440, 520, 459, 0x00FF0000);
    });
    headlessTypeText(0.3, "Q");
    headlessPressKey(0.35, KEY_ENTER);
    playScene(Scene::NameEntry, {POINTS, 1});

    OwnedImage font = buildGameFont();
    OwnedImage expected = createImage(800, 600, 0);
    drawText(expected.get(), 310, rowY, "Q", font.get());
    drawText(expected.get(), 280, 440, "Q", font.get());
    for (const auto& [y1, right] : {std::pair{rowY, rowRight}, {440, 500}}) {
        int wrong = 0;
        for (int y = y1; y <= y1 + 19; ++y)
            for (int x = y1 == 440 ? 280 : 310; x <= right; ++x)
                wrong += getPixel(Screen(), x, y) != getPixel(expected.get(), x, y);
        EXPECT_EQ(wrong, 0) << "row at " << y1;
        EXPECT_EQ(countPixels(Screen(), right + 1, y1, 520, y1 + 19, 0x00FF0000), (520 - right) * 20)
            << "row at " << y1;
    }
    EXPECT_EQ(countPixels(Screen(), 300, rowY, 309, rowY + 19, 0x00FF0000), 10 * 20);
    EXPECT_EQ(countPixels(Screen(), 521, rowY, 540, rowY + 19, 0x00FF0000), 20 * 20);  // the points
}

// The clear of the name area never cuts into the row's points, however many digits they have:
// after the first redraw the row is the name area in black and the points as first drawn.
TEST_F(NameEntry, ThePointsOfTheNewRowStayWhole) {
    struct Case {
        std::uint32_t points;
        int place;
        int pointsLeft;
    };
    // "1" is 7 pixels wide, the other digits 8.
    for (const Case c : {Case{12345, 1, 491}, {POINTS, PLACE, 498}, {150, 1, 507}}) {
        SCOPED_TRACE(c.points);
        restart();
        if (c.points < 1000) saveHighscoreTable(HighscoreTable{});  // so that it earns a place
        const int rowY = 80 + 20 * c.place;
        OwnedImage row = createImage(220, 20, 0);
        headlessOnPause([&](int milliseconds) {
            if (milliseconds == 1 && getPixel(row.get(), 0, 0) == 0)
                grabRegion(Screen(), 310, rowY, 529, rowY + 19, row.get());
        });
        headlessPressKey(0.25, KEY_ENTER);
        playScene(Scene::NameEntry, {static_cast<std::int32_t>(c.points), 1});
        headlessOnPause(nullptr);

        OwnedImage font = buildGameFont();
        OwnedImage expected = createImage(220, 20, 0);
        drawText(expected.get(), c.pointsLeft - 310, 0, std::to_string(c.points), font.get());
        int wrong = 0;
        for (int i = 0; i < 220 * 20; ++i) wrong += row->pixels[i] != expected->pixels[i];
        EXPECT_EQ(wrong, 0);
    }
}

// The whole screen, pixel for pixel, against the frame, banner and texts drawn where they belong.
TEST_F(NameEntry, ScreenShowsFrameBannerTableAndInvitation) {
    seedRandom(7);
    std::vector<int> colours;
    for (int i = 0; i < 15 + 30; ++i) colours.push_back(static_cast<int>(std::floor(randomUnit() * 4)) + 1);
    seedRandom(7);
    headlessPressKey(0.1, KEY_ENTER);
    playScene(Scene::NameEntry, {POINTS, 1});

    OwnedImage font = buildGameFont();
    OwnedImage expected = createImage(800, 600, 0);
    for (int i = 0; i < 15; ++i) drawBrick(expected.get(), 250 + 20 * i, 80, colours[i]);
    for (int i = 0; i < 30; ++i) {
        drawBrick(expected.get(), 230, 20 * i, colours[15 + i]);
        drawBrick(expected.get(), 550, 20 * i, colours[15 + i]);
    }
    for (int row = 0; row < 35; ++row)
        for (int x = 0; x < 240; ++x)
            if (HIGHSCORE_BANNER[2 + 30 * row + x / 8] & (1 << (x % 8)))
                setPixel(expected.get(), 280 + x, 20 + row, 0x00FFFFFF);
    HighscoreTable table = defaultTable();
    for (int p = HIGHSCORE_PLACES; p > PLACE; --p) table[p - 1] = table[p - 2];
    table[PLACE - 1] = {};
    table[PLACE - 1].points = POINTS;
    for (int place = 1; place <= 10; ++place) {
        const std::string digits = std::to_string(place), points = std::to_string(table[place - 1].points);
        const int y = 80 + 20 * place;
        drawText(expected.get(), 280 - textWidth(font.get(), digits), y, digits, font.get());
        drawText(expected.get(), 310, y, entryName(table[place - 1]), font.get());
        drawText(expected.get(), 530 - textWidth(font.get(), points), y, points, font.get());
    }
    drawText(expected.get(), 280, 400, "Gratuliere Du hast Platz 7 erreicht,", font.get());
    drawText(expected.get(), 280, 420, "bitte trage Deinen Namen ein.", font.get());
    // The entry's first pass clears the new row's name area, up to the points.
    fillBox(expected.get(), 310, 80 + 20 * PLACE, 497, 99 + 20 * PLACE, 0);

    int wrong = 0;
    for (int i = 0; i < 800 * 600; ++i) wrong += Screen()->pixels[i] != expected->pixels[i];
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(countPixels(Screen(), 250, 80, 549, 99, 0), 300 * 20);  // the bar is there, not only black
}

}  // namespace
