// Passes of a test's own in the platform's loop, which waits between them as it does between the
// program's: runPasses takes a plain function, so the pass is kept where that function finds it.
#pragma once

#include "platform/core/graphics.h"

// Runs `pass` until it returns false. Each kind of pass has its own place, so a pass may run
// others of another kind inside it.
template <class Pass>
void runPassesOf(Pass pass) {
    static Pass* running = nullptr;
    running = &pass;
    runPasses([] { return (*running)(); });
}
