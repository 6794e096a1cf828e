// Which screen follows which. Each screen releases what it made before the next starts, so the
// game's images and streams are gone before the name entry, and the name entry's before the title.
#include "app/flow.h"

#include "platform/core/graphics.h"
#include "platform/files/files.h"
#include "platform/sound/sound.h"

namespace {

// What runningScene tells: the scene of the flow last stepped, as it stands after the step.
Scene shownScene = Scene::None;

bool screenDone(const Flow& flow) {
    switch (flow.scene) {
    case Scene::Title: return flow.title.choice.has_value();
    case Scene::Game: return flow.game.gameOver;
    case Scene::NameEntry: return flow.entry.done;
    case Scene::None: break;
    }
    return true;
}

void startScreen(Flow& flow) {
    switch (flow.scene) {
    case Scene::Title: startTitle(flow.title); break;
    case Scene::Game: startGame(flow.game); break;
    case Scene::NameEntry: startNameEntry(flow.entry, flow.game.state); break;
    case Scene::None: break;
    }
    flow.started = true;
}

void passScreen(Flow& flow) {
    switch (flow.scene) {
    case Scene::Title: titlePass(flow.title); break;
    case Scene::Game: playPass(flow.game); break;
    case Scene::NameEntry: nameEntryPass(flow.entry); break;
    case Scene::None: break;
    }
}

void endScreen(Flow& flow) {
    switch (flow.scene) {
    case Scene::Title:
        endTitle(flow.title);
        flow.choice = *flow.title.choice;
        flow.scene = flow.choice == MenuChoice::Play ? Scene::Game : Scene::None;
        break;
    case Scene::Game:
        endGame(flow.game);
        flow.scene = Scene::NameEntry;
        break;
    case Scene::NameEntry:
        if (!flow.entryEnded) endNameEntry(flow.entry);
        flow.entryEnded = true;
        // A browser takes its time to store the saved table (5 s at most); the title, whose table
        // is read anew, waits for it, pass by pass.
        if (!userFilesSettled()) {
            sleepFor(1);
            return;
        }
        flow.scene = Scene::None;
        break;
    case Scene::None: break;
    }
    flow.started = false;
}

}  // namespace

void stepFlow(Flow& flow) {
    if (flow.scene == Scene::None) return;
    shownScene = flow.scene;
    if (!flow.started)
        startScreen(flow);
    else if (!screenDone(flow))
        passScreen(flow);
    else
        endScreen(flow);
    shownScene = flow.scene;
}

Scene runningScene() { return shownScene; }

bool stepProgram() {
    static Flow visit;
    stepFlow(visit);
    if (visit.scene != Scene::None) return true;
    const bool again = visit.choice == MenuChoice::Play;
    visit = Flow{};
    if (!again) FSOUND_Close();
    return again;
}
