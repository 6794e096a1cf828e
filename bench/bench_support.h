// What the benchmarks share: a headless Screen to draw on, and screens stepped as the program
// steps them.
#pragma once
#include "app/flow.h"
#include "app/startup.h"
#include "platform/headless/headless.h"

inline void openBenchScreen() {
    if (screenReady()) return;
    headlessReset();
    setupDisplay();
}

// One screen from its start to its end, stepped by the flow: the name entry for `result`.
inline void playBenchScene(Scene scene, GameState result = {}) {
    Flow flow;
    flow.scene = scene;
    flow.game.state = result;
    while (flow.scene == scene) stepFlow(flow);
}
