// The flow between the screens, stepped as the program runs it: which screen runs, in which order,
// and that each has released what it made before the next one starts.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/flow.h"
#include "flow_steps.h"
#include "game_support.h"
#include "menu/highscores.h"

namespace {

using Flows = PlayFixture;

struct Seen {
    std::vector<Scene> scenes;        // each screen once, as the flow hands over to it
    std::set<Scene> pausedIn;         // what runningScene told during the pauses
    std::vector<int> imagesAtStarts;  // live images before each screen's start
};

Seen stepWhole(Flow& flow, int liveBefore) {
    Seen seen;
    headlessOnPause([&](int) { seen.pausedIn.insert(runningScene()); });
    stepFlowUntil(flow, [&](const Flow& f) {
        if (seen.scenes.empty() || seen.scenes.back() != f.scene) seen.scenes.push_back(f.scene);
        if (!f.started) seen.imagesAtStarts.push_back(liveImageCount() - liveBefore);
        return false;
    });
    seen.scenes.push_back(flow.scene);
    headlessOnPause(nullptr);
    return seen;
}

TEST_F(Flows, AVisitRunsTitleGameAndNameEntryInTurnEachReleasedBeforeTheNext) {
    struct Case {
        const char* table;
        bool place;
    };
    for (const Case c : {Case{"empty, any result has a place", true}, {"the defaults, a short game has none", false}}) {
        SCOPED_TRACE(c.table);
        writeSoundFiles();
        if (c.place) saveHighscoreTable(HighscoreTable{});
        const double start = timerSeconds();
        headlessPressKey(start + 0.5, KEY_SPACE);
        headlessReleaseKey(start + 0.55, KEY_SPACE);
        headlessPressKey(start + 0.5, KEY_DOWN);  // every piece drops at once: a short game
        headlessPressKey(start + 30, KEY_ENTER);
        Flow flow;
        const Seen seen = stepWhole(flow, liveBefore);
        headlessReleaseKey(timerSeconds(), KEY_DOWN);
        headlessReleaseKey(timerSeconds(), KEY_ENTER);

        EXPECT_EQ(seen.scenes, (std::vector<Scene>{Scene::Title, Scene::Game, Scene::NameEntry, Scene::None}));
        EXPECT_EQ(seen.imagesAtStarts, (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(seen.pausedIn, (std::set<Scene>{Scene::Title, Scene::Game, Scene::NameEntry}));
        EXPECT_EQ(runningScene(), Scene::None);
        EXPECT_EQ(flow.choice, MenuChoice::Play);
        EXPECT_EQ(flow.entry.place.has_value(), c.place);
        EXPECT_EQ(soundChannelStream(5), nullptr) << "no music is left playing";
        std::filesystem::remove(HIGHSCORE_FILE);
    }
}

TEST_F(Flows, EscapeEndsTheVisitOnTheTitleScreen) {
    headlessPressKey(0.1, KEY_ESCAPE);
    Flow flow;
    const Seen seen = stepWhole(flow, liveBefore);
    EXPECT_EQ(seen.scenes, (std::vector<Scene>{Scene::Title, Scene::None}));
    EXPECT_EQ(flow.choice, MenuChoice::Quit);
    EXPECT_EQ(playVisit().choice, MenuChoice::Quit) << "Escape held into the next visit quits at its first pass";
    headlessReleaseKey(timerSeconds(), KEY_ESCAPE);
}

// A browser's storage that has not yet kept the saved table holds the title back, pass by pass.
TEST_F(Flows, AfterTheNameEntryTheTitleWaitsUntilTheSavedTableIsKept) {
    saveHighscoreTable(HighscoreTable{});  // any result has a place
    headlessPressKey(0.5, KEY_SPACE);
    headlessReleaseKey(0.55, KEY_SPACE);
    headlessPressKey(0.5, KEY_DOWN);
    headlessPressKey(30, KEY_ENTER);
    headlessUserFilesSettled(false);
    Flow flow;
    while (!flow.entryEnded) stepFlow(flow);
    headlessReleaseKey(timerSeconds(), KEY_DOWN);
    headlessReleaseKey(timerSeconds(), KEY_ENTER);
    EXPECT_EQ(liveImageCount(), liveBefore) << "the name entry has ended";
    const double ended = timerSeconds();
    for (int step = 0; step < 100; ++step) stepFlow(flow);
    EXPECT_EQ(flow.scene, Scene::NameEntry) << "no title while the table is on its way";
    EXPECT_NEAR(timerSeconds() - ended, 0.100, 1e-9) << "each waiting step pauses 1 ms";
    headlessUserFilesSettled(true);
    stepFlow(flow);
    EXPECT_EQ(flow.scene, Scene::None);
    EXPECT_NEAR(timerSeconds() - ended, 0.100, 1e-9);
    std::filesystem::remove(HIGHSCORE_FILE);
}

// The program as the platform's loop runs it: visit after visit until Escape on the title screen.
TEST_F(Flows, TheProgramRunsVisitsUntilThePlayerQuitsAndThenClosesTheSoundLayer) {
    writeSoundFiles();
    headlessPressKey(0.5, KEY_SPACE);
    headlessReleaseKey(0.55, KEY_SPACE);
    headlessPressKey(0.5, KEY_DOWN);  // a short game without a place in the defaults
    headlessReleaseKey(40, KEY_DOWN);
    headlessPressKey(60, KEY_ESCAPE);
    std::vector<Scene> scenes;
    headlessOnPause([&](int) {
        if (scenes.empty() || scenes.back() != runningScene()) scenes.push_back(runningScene());
    });
    runPasses(stepProgram);
    EXPECT_EQ(scenes, (std::vector<Scene>{Scene::Title, Scene::Game, Scene::NameEntry, Scene::Title}));
    EXPECT_NEAR(timerSeconds(), 60, 0.002) << "the title screen's first pass after Escape ends the program";
    EXPECT_EQ(openSoundStream("main.snd"), nullptr) << "the sound layer is closed";

    scenes.clear();
    runPasses(stepProgram);
    EXPECT_EQ(scenes, (std::vector<Scene>{Scene::Title})) << "a new run begins with a new visit";
    headlessReleaseKey(timerSeconds(), KEY_ESCAPE);
    headlessOnPause(nullptr);
}

}  // namespace
