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

}  // namespace
