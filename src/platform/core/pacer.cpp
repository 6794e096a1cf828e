// The pacer: game time, the waits after passes and their deadlines; and the game's own calls into
// it, the same on every platform.
#include "platform/core/pacer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/backend.h"

namespace {
Pacer pacer;
}  // namespace

Pacer& thePacer() { return pacer; }

void startPacer(double realSeconds, bool waits) { pacer = Pacer{realSeconds, realSeconds, waits}; }

void pacePause(Pacer& pacer, int milliseconds) {
    // Where nothing waits, game time is the sum of the pauses alone, counted exactly, so that a
    // replay's times compare equal.
    if (pacer.waits) {
        pacer.clock += std::max(milliseconds, 0) / 1000.0;
    } else {
        pacer.pausedMicros += std::max(milliseconds, 0) * 1000LL;
        pacer.clock = static_cast<double>(pacer.pausedMicros) / 1e6;
    }
    pacer.quiet = std::exchange(pacer.declaredQuiet, 0.0);
    pacer.longPause = pacer.longPause || milliseconds >= LONG_PAUSE_MS;
}

bool passesWait(const Pacer& pacer, double realSeconds) {
    return pacer.clock > realSeconds || realSeconds - pacer.resumed >= BUSY_SECONDS;
}

bool wakeResumes(Pacer& pacer, double realSeconds, double deadline) {
    if (realSeconds < pacer.clock) return false;
    // Late is what comes after the wait's own end; the skip is in whole milliseconds, so that game
    // time stays on the grid of the game's 1 ms pauses and an input acts at the same game time as
    // it would have without it.
    if (realSeconds - CATCH_UP_SECONDS > std::max(pacer.clock, deadline))
        pacer.clock += std::floor((realSeconds - CATCH_UP_SECONDS - pacer.clock) * 1000 + 1e-6) / 1000;
    pacer.resumed = realSeconds;
    return true;
}

void passWaited(Pacer& pacer) {
    if (pacer.longPause) keyboardPauseEnded();
    pacer.quiet = 0;
    pacer.longPause = false;
}

double answerLead(const InputNow& input, double realSeconds, double refreshSeconds) {
    const bool showing = input.answered >= 0 && realSeconds < input.answered + refreshSeconds;
    return input.arrived || showing ? ANSWER_LEAD_SECONDS : 0;
}

bool mayWaitQuietly(const Pacer& pacer, const InputNow& input, double realSeconds, double refreshSeconds) {
    return !pacer.longPause && !input.arrived && answerLead(input, realSeconds, refreshSeconds) == 0 && keyboardIdle();
}

double waitDeadline(const Pacer& pacer, bool untilClock, double realSeconds, double refreshSeconds, double quiet) {
    if (pacer.clock <= realSeconds) return realSeconds;
    if (untilClock) return pacer.clock;
    const double until = std::clamp(quiet, pacer.clock, pacer.clock + LONGEST_QUIET_WAIT_SECONDS);
    return std::ceil(until / refreshSeconds) * refreshSeconds;
}

double showDeadline(double drawnAt, const InputNow& input, double realSeconds, double refreshSeconds) {
    const double lead = answerLead(input, realSeconds, refreshSeconds);
    if (drawnAt <= realSeconds + lead) return realSeconds;
    return lead > 0 ? drawnAt - lead : std::ceil(drawnAt / refreshSeconds) * refreshSeconds;
}

double waitDeadline(const Pacer& pacer, const InputNow& input, double realSeconds, double refreshSeconds) {
    const bool untilClock = pacer.longPause || answerLead(input, realSeconds, refreshSeconds) > 0;
    const bool quietly = mayWaitQuietly(pacer, input, realSeconds, refreshSeconds);
    return waitDeadline(pacer, untilClock, realSeconds, refreshSeconds, quietly ? pacer.quiet : 0);
}

// The game's calls, the same on every platform: a pause is game time moving on, never a wait.
void sleepFor(int milliseconds) {
    pauseBegins(milliseconds);
    pacePause(pacer, milliseconds);
    // Where nothing waits (the unpaced headless clock), a long pause is over as it is made.
    keyboardPaused();
    if (milliseconds >= LONG_PAUSE_MS && !pacer.waits) keyboardPauseEnded();
}

double timerSeconds() { return pacer.clock; }

void quietUntil(double seconds) { pacer.declaredQuiet = seconds; }
