// What the benchmarks share: a headless Screen to draw on.
#pragma once
#include "app/startup.h"
#include "platform/headless.h"

inline void openBenchScreen() {
    if (screenReady()) return;
    headlessReset();
    setupDisplay();
}
