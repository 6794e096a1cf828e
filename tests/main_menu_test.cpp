// The title screen and its loop on the virtual clock: the drawn screen, Escape and Space, the
// music switch, the panel alternating between credits and highscores, and a whole game from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/flow.h"
#include "assets/brick.h"
#include "assets/font.h"
#include "game_support.h"
#include "menu/credits.h"
#include "menu/highscores.h"
#include "menu/main_menu.h"
#include "menu/title_art.h"

namespace {

constexpr Colour WHITE = 0x00FFFFFF;

struct TitleScreen : PlayFixture {
    Image* font = nullptr;
    void SetUp() override {
        PlayFixture::SetUp();
        font = buildGameFont();
    }
    void TearDown() override {
        destroyImage(font);
        PlayFixture::TearDown();
    }
    // Presses Space at `at` and holds Down so that the game started by it ends quickly.
    static void playAQuickGameAt(double at) {
        headlessPressKey(at, KEY_SPACE);
        headlessReleaseKey(at + 0.01, KEY_SPACE);
        headlessPressKey(at, KEY_DOWN);
    }
    // One whole visit, stepped as the program steps it.
    static void stepVisit() {
        Flow flow;
        while (flow.scene != Scene::None) stepFlow(flow);
    }
};

// The credits' scroll steps as the panel shows them: each moves its picture up by one row.
struct ScrollWatch {
    std::vector<Colour> last;
    int steps = 0;
    void look() {
        constexpr int width = 220, height = 180;
        std::vector<Colour> now(width * height);
        for (int y = 0; y < height; ++y)
            std::copy_n(Screen()->pixels + (320 + y) * Screen()->width + 460, width, now.begin() + y * width);
        if (!last.empty() && now != last && std::equal(now.begin(), now.end() - width, last.begin() + width)) ++steps;
        last = std::move(now);
    }
};

TEST_F(TitleScreen, CellsAreTheArtsBricksOrBlack) {
    drawTitleScreen(font);
    std::array<Image*, 7> bricks{};
    for (int k = 0; k < 7; ++k) {
        bricks[k] = createImage(CELL_SIZE, CELL_SIZE);
        drawBrick(bricks[k], 0, 0, k);
    }
    int blackCells = 0;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            const int v = TITLE_ART[r * 40 + c];
            blackCells += v == -1;
            bool matches = true, allBlack = true;
            for (int j = 0; j < 20; ++j)
                for (int i = 0; i < 20; ++i) {
                    const auto p = getPixel(Screen(), 20 * c + i, 20 * r + j);
                    // Texts and lines lie on top in white.
                    if (p == WHITE) continue;
                    allBlack = allBlack && p == 0;
                    matches = matches && v >= 0 && p == getPixel(bricks[v], i, j);
                }
            EXPECT_TRUE(v == -1 ? allBlack : matches) << "cell " << r << "," << c;
        }
    EXPECT_EQ(blackCells, 239);
    for (Image* brick : bricks) destroyImage(brick);
}

TEST_F(TitleScreen, TextsAndLinesAtTheirPlaces) {
    drawTitleScreen(font);
    // The "A" of "An/Aus", pixel for pixel where the text puts it.
    const int ax = 70 + textWidth(font, "M -> Musik ");
    Image* expected = createImage(9, 17, 0);
    drawText(expected, 0, 0, "A", font);
    for (int j = 0; j < 17; ++j)
        for (int i = 0; i < 9; ++i) EXPECT_EQ(getPixel(Screen(), ax + i, 280 + j), getPixel(expected, i, j));
    destroyImage(expected);
    struct Placed {
        const char* text;
        int x, y;
    };
    const Placed texts[] = {
        {"Leertaste -> Spiel starten", 130, 260},
        {"ESC -> Beenden", 225, 280},
        {"M -> Musik An/Aus", 70, 280},
        {"Pfeiltaste (Links) -> nach Links", 95, 315},
        {"Pfeiltaste (Rechts) -> nach Rechts", 90, 335},
        {"Pfeiltaste (Hoch) -> Drehen", 110, 355},
        {"Pfeiltaste (Runter) -> Fallen lassen", 75, 375},
        {"P -> Pause", 80, 400},
        {"M -> Musik An/Aus", 180, 410},
        {"S -> Sound An/Aus", 90, 430},
    };  // the version line at (713, 582) lies on bricks
    for (const Placed& text : texts) EXPECT_TRUE(textShown(font, text.x, text.y, text.text)) << text.text;
    for (int x = 70; x <= 330; ++x) EXPECT_EQ(getPixel(Screen(), x, 300), WHITE);
    for (int x = 68; x <= 310; ++x) EXPECT_EQ(getPixel(Screen(), x, 395), WHITE);
    EXPECT_NE(getPixel(Screen(), 69, 300), WHITE);
    EXPECT_NE(getPixel(Screen(), 311, 395), WHITE);
}

TEST_F(TitleScreen, TheWholeScreenIsShownAsOneFrame) {
    const int before = headlessFramesShown();
    drawTitleScreen(font);
    EXPECT_EQ(headlessFramesShown(), before + 1);
}

TEST_F(TitleScreen, EscapeWithSpaceHeldQuits) {
    writeSoundFiles();
    headlessPressKey(0, KEY_SPACE);
    headlessPressKey(0, KEY_ESCAPE);
    EXPECT_EQ(runMainMenu(), MenuChoice::Quit);
    EXPECT_EQ(soundChannelStream(5), nullptr) << "the title music is stopped";
}

TEST_F(TitleScreen, SpaceHeldAtTheStartPlaysAtTheFirstPass) {
    double gameSeen = -1;
    headlessOnPause([&](int) {
        if (gameSeen < 0 && runningScene() == Scene::Game) gameSeen = timerSeconds();
    });
    playAQuickGameAt(0);
    stepVisit();
    // The first pass builds the credits (27 lines, 1 ms each) and then sees Space.
    EXPECT_DOUBLE_EQ(gameSeen, 0.027);
}

TEST_F(TitleScreen, MusicKeyTogglesEveryPointThreeSecondsAndRestartsFromTheStart) {
    writeSoundFiles();
    std::vector<std::pair<double, bool>> changes;
    std::vector<unsigned> restartPositions;
    SoundStream* stream = nullptr;
    bool playing = false;
    std::vector<std::int16_t> mix(2 * 44);
    headlessOnPause([&](int) {
        if (timerSeconds() >= 1.5) return;
        if (!stream) stream = soundChannelStream(5);
        const bool now = stream && soundStreamPlaying(stream);
        if (now != playing) changes.emplace_back(timerSeconds(), now);
        if (now && !playing) restartPositions.push_back(FSOUND_Stream_GetPosition(stream));
        playing = now;
        soundMix(mix.data(), 44);  // the music plays on between passes
    });
    headlessPressKey(0.1, KEY_M);
    headlessReleaseKey(1.2, KEY_M);
    playAQuickGameAt(1.5);
    stepVisit();
    // Started on the first pass, then off, on, off, on... while M is held.
    ASSERT_GE(changes.size(), 5u);
    EXPECT_TRUE(changes[0].second);
    for (size_t i = 2; i < changes.size(); ++i) {
        const double gap = changes[i].first - changes[i - 1].first;
        EXPECT_GE(gap, 0.3 - 0.002) << i;  // a stop is heard one pass after its key
        EXPECT_LE(gap, 0.31) << i;
    }
    for (const unsigned position : restartPositions) EXPECT_EQ(position, 0u);
}

TEST_F(TitleScreen, PanelSwitchesToHighscoresAfterThirtySecondsAndBack) {
    std::vector<std::pair<double, int>> steps;  // scroll steps made by each time
    ScrollWatch watch;
    bool highscoresSeen = false;
    headlessOnPause([&](int) {
        watch.look();
        steps.emplace_back(timerSeconds(), watch.steps);
        if (!highscoresSeen && timerSeconds() > 30 && textShown(font, 500, 320, "NoName------"))
            highscoresSeen = timerSeconds() < 30.1;
    });
    playAQuickGameAt(75);
    stepVisit();
    EXPECT_TRUE(highscoresSeen);
    EXPECT_TRUE(std::filesystem::exists("stapelo.hsc"));  // read anew, so the defaults were written
    auto stepsBy = [&](double t) {
        int count = 0;
        for (auto [time, value] : steps)
            if (time <= t) count = value;
        return count;
    };
    const int beforeSwitch = stepsBy(30.1);
    EXPECT_GT(beforeSwitch, 540);  // a little fewer than 20 steps a second
    EXPECT_LT(beforeSwitch, 600);
    EXPECT_EQ(stepsBy(60.0), beforeSwitch);
    EXPECT_GT(stepsBy(61), beforeSwitch + 10);  // the credits go on
    EXPECT_LT(stepsBy(61), beforeSwitch + 25);
}

TEST_F(TitleScreen, AfterAGameTheTitleComesBackWithMusicAndCredits) {
    writeSoundFiles();
    playAQuickGameAt(0.5);
    headlessPressKey(0.2, KEY_M);  // music off before the game
    headlessReleaseKey(0.21, KEY_M);
    stepVisit();
    headlessReleaseKey(timerSeconds(), KEY_DOWN);
    const double back = timerSeconds();
    bool musicOn = false;
    ScrollWatch watch;
    headlessOnPause([&](int) {
        if (timerSeconds() - back > 0.2 && timerSeconds() - back < 0.3) {
            SoundStream* music = soundChannelStream(5);
            musicOn = music && soundStreamPlaying(music) && std::string(soundStreamFileName(music)) == "main.snd";
            watch.look();
        }
    });
    playAQuickGameAt(back + 1);
    stepVisit();
    EXPECT_TRUE(musicOn);
    EXPECT_GT(watch.steps, 0) << "the credits scroll";
}

TEST_F(TitleScreen, AScriptedGameFromSpaceToTheSavedName) {
    // A 10-point table, so that any result earns a place.
    HighscoreTable table;
    for (int place = 0; place < 10; ++place) {
        setEntryName(table[place], "Platz");
        table[place].points = 1;
    }
    saveHighscoreTable(table);
    seedRandom(11);
    playAQuickGameAt(0.5);
    double nameEntrySeen = -1;
    Flow flow;
    while (flow.scene != Scene::None) {
        stepFlow(flow);
        if (nameEntrySeen < 0 && flow.scene == Scene::NameEntry && flow.started) {
            nameEntrySeen = timerSeconds();
            EXPECT_TRUE(textShown(font, 280, 420, "bitte trage Deinen Namen ein."));
            headlessReleaseKey(nameEntrySeen, KEY_DOWN);
            headlessTypeText(nameEntrySeen + 0.1, "S");
            headlessTypeText(nameEntrySeen + 0.2, "p");
            headlessTypeText(nameEntrySeen + 0.3, "\xFC");
            headlessPressKey(nameEntrySeen + 0.5, KEY_ENTER);
        }
    }
    ASSERT_GT(nameEntrySeen, 0);
    const HighscoreTable saved = loadHighscoreTable();
    EXPECT_EQ(entryName(saved[0]), "Sp\xFC");
    EXPECT_GT(saved[0].points, 5u);
    EXPECT_EQ(saved[0].points % 5, 0u);
    EXPECT_EQ(entryName(saved[1]), "Platz");
    std::ifstream file("stapelo.hsc", std::ios::binary);
    EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(file), {}).size(), 160u);
}

}  // namespace
