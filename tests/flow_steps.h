// Stepping the flow between the screens as the program does, for tests that play one screen or a
// whole visit: until a condition holds or the visit is over, within a limit of steps.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "app/flow.h"
#include "run_passes.h"

// Far more steps than any screen of a test takes; a screen that never ends fails the test.
inline constexpr long FLOW_STEP_LIMIT = 20'000'000;

// Steps until `done` holds (asked before each step) or the visit is over, in the platform's loop,
// so that a real backend waits between the steps as it does between the program's passes.
inline void stepFlowUntil(Flow& flow, const std::function<bool(const Flow&)>& done) {
    long steps = 0;
    runPassesOf([&] {
        if (flow.scene == Scene::None || done(flow)) return false;
        if (steps++ == FLOW_STEP_LIMIT) {
            ADD_FAILURE() << "the flow is still on scene " << static_cast<int>(flow.scene) << " after "
                          << FLOW_STEP_LIMIT << " steps";
            return false;
        }
        stepFlow(flow);
        return true;
    });
}

// A visit from the title screen to its end.
inline Flow playVisit() {
    Flow flow;
    stepFlowUntil(flow, [](const Flow&) { return false; });
    return flow;
}

// One screen from its start to its end, as the flow hands over to it: the name entry for a game
// that ended with `result`. Returns the flow as it stands then, on the next screen, not yet started.
inline Flow playScene(Scene scene, GameState result = {}) {
    Flow flow;
    flow.scene = scene;
    flow.game.state = result;
    stepFlowUntil(flow, [scene](const Flow& f) { return f.scene != scene; });
    return flow;
}
