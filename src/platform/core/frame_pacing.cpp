/*
 * Weighs a game clock that pauses push ahead against real time, to tell when passes stop, resume
 * and next wake.
 */
#include "platform/core/frame_pacing.h"

#include <algorithm>
#include <cmath>

FramePacing startPacing(double realSeconds) { return {realSeconds, realSeconds}; }

bool pauseNeedsFrame(FramePacing& pacing, int milliseconds, double realSeconds) {
    pacing.clock += std::max(milliseconds, 0) / 1000.0;
    return pacing.clock > realSeconds || realSeconds - pacing.resumed >= BUSY_SECONDS;
}

bool frameResumes(FramePacing& pacing, double frameSeconds) {
    if (frameSeconds < pacing.clock) return false;
    // At frame 5.0 a clock of 4.2 jumps to 4.9, while one of 4.95 stays.
    pacing.clock = std::max(pacing.clock, frameSeconds - CATCH_UP_SECONDS);
    pacing.resumed = frameSeconds;
    return true;
}

double wakeDeadline(const FramePacing& pacing, bool untilClock, double realSeconds, double refreshSeconds,
                    double quietUntil) {
    if (pacing.clock <= realSeconds) return realSeconds;
    if (untilClock) return pacing.clock;
    // The default 0 clamps up to the clock, so without a quiet stretch the clock alone picks the
    // refresh.
    const double until = std::clamp(quietUntil, pacing.clock, pacing.clock + LONGEST_REST_SECONDS);
    return std::ceil(until / refreshSeconds) * refreshSeconds;
}
