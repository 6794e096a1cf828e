// When the program waits, and until when: one rule for every backend. The game's passes each
// return, and the platform runs them one after another (runPasses); after a pass it may wait, and
// it waits only there, for what the pacer says.
//
// The words used here and in the backends:
//   game time    what timerSeconds reads. Only the game's pauses move it on (sleepFor), so every
//                rule of the game runs as with real pauses, and a pause never blocks.
//   real time    the platform's own clock; the headless backend's is scripted.
//   a wait       the platform hands the processor back after a pass: the desktop until the
//                display's next refresh or an input, whichever comes first; the page until the
//                browser's next animation frame; the headless backend on its scripted clock. The
//                passes wait only once game time is ahead of real time (or they kept the processor
//                for BUSY_SECONDS); while it is behind they run back to back, so that the passes due
//                since the last wait run at each wake.
//   a frame      the passes between two waits; their picture is shown as the wait begins.
//   the lead     while an input that arrived waits to act (it acts once game time reaches the real
//                time it arrived at) or its picture waits to be shown, the passes may run
//                ANSWER_LEAD_SECONDS ahead of real time, so that neither waits a pass's millisecond.
//   quiet        a pass may say that nothing it shows or plays changes by itself before a game time
//                (quietUntil: the credits' next step, gravity's next step); unless an input comes,
//                the desktop then waits for the refresh after that time, not for each one before:
//                a quiet wait.
//   a long pause one of LONG_PAUSE_MS or more (a row's flash, the pause before the name entry): its
//                picture is shown as it begins, the wait after its pass lasts until game time (not
//                until a refresh), and what arrived during it is taken at its end.
// Plain arithmetic on two clocks, so that the headless backend runs the desktop's and the page's
// very rule on a scripted clock.
#pragma once

// A wake that comes late (a busy or throttled page, a suspended machine) catches up this much of
// game time in passes; the rest of the gap is skipped, as if the program had been stopped.
inline constexpr double CATCH_UP_SECONDS = 0.1;
// However far behind the passes are, they keep the processor no longer than this before a wait:
// a device too slow for them still gets a picture and its events.
inline constexpr double BUSY_SECONDS = 0.05;
// How far ahead of real time the passes may run while an input waits to act or its picture to be
// shown (the lead).
inline constexpr double ANSWER_LEAD_SECONDS = 0.002;
// A wait goes through at most this much of a quiet stretch at once (a paused game is quiet for ever).
inline constexpr double LONGEST_QUIET_WAIT_SECONDS = 1.0;

struct Pacer {
    double clock = 0;            // game time, in seconds
    double resumed = 0;          // the real time at which the passes of this frame began
    bool waits = false;          // the backend waits after passes (every one but the unpaced headless)
    double declaredQuiet = 0;    // said by the running pass for its next pause (quietUntil)
    double quiet = 0;            // said before the pass's last pause: holds for the wait after the pass
    bool longPause = false;      // the pass paused for long
    long long pausedMicros = 0;  // where nothing waits, game time in whole microseconds, kept exact
};

// The process's one pacer, which sleepFor, timerSeconds and quietUntil use (pacer.cpp).
Pacer& thePacer();
// Game time starts at real time; `waits`: whether the backend waits after passes.
void startPacer(double realSeconds, bool waits);

// A pause of the running pass: game time moves on by it, the quiet said before it holds, and a long
// one is noted. It never waits.
void pacePause(Pacer& pacer, int milliseconds);
// After a pass, at real time (with the lead): whether the platform waits now, game time being ahead,
// or the passes having kept the processor for BUSY_SECONDS.
bool passesWait(const Pacer& pacer, double realSeconds);
// A wake at real time (with the lead): true when the passes go on, real time having reached game
// time. The passes then run up to real time, all that a wait to `deadline` (at most game time: a
// frame, a refresh) left them, and CATCH_UP_SECONDS of a late wake past it; the rest of the gap is
// skipped. So a quiet stretch's passes run at its end where the wait's deadline is given (the
// headless backend, whose passes cost no real time), while a suspended machine or a hidden page
// does not replay what it missed. The desktop gives none: see its wait.
bool wakeResumes(Pacer& pacer, double realSeconds, double deadline = 0);
// The wait after a pass is over, or there was none: what arrived during a long pause is taken now,
// at its end, and the pass's quiet and long pause are forgotten.
void passWaited(Pacer& pacer);

// What a backend that wakes for input knows of it at a moment.
struct InputNow {
    bool arrived = false;  // an input arrived that has not acted yet
    double answered = -1;  // the real time of an input that acted whose picture is not yet shown
};
// The lead now: ANSWER_LEAD_SECONDS while an input waits to act or, for at most a refresh, its
// picture to be shown; else none.
double answerLead(const InputNow& input, double realSeconds, double refreshSeconds);
// Whether the wait may go on past the refreshes of the quiet stretch the pass said: only while no
// input could act in between (a held key repeats by game time) and no long pause is under way.
bool mayWaitQuietly(const Pacer& pacer, const InputNow& input, double realSeconds, double refreshSeconds);
// Until when the desktop waits, unless an input comes first: game time itself after a long pause
// or while an input that arrived waits for it, else the display's first refresh at or after game
// time, or after the quiet time where the pass said one and a quiet wait may go past (at most
// LONGEST_QUIET_WAIT_SECONDS ahead; refreshes fall on whole multiples of `refreshSeconds`). Real
// time when game time is not ahead: no wait, only a read of the input.
double waitDeadline(const Pacer& pacer, const InputNow& input, double realSeconds, double refreshSeconds);
// When a picture drawn at game time `drawnAt` is shown: at once where real time (with the lead) has
// reached it, else at the refresh it would have been shown at had the passes waited before drawing
// it, or once the lead reaches it while an input is answered. A pass's later pauses may run ahead
// of real time, and what it draws after them is not shown before its time.
double showDeadline(double drawnAt, const InputNow& input, double realSeconds, double refreshSeconds);
// The same from its parts: `untilClock` for a long pause or an input waiting, `quiet` 0 for none.
double waitDeadline(const Pacer& pacer, bool untilClock, double realSeconds, double refreshSeconds, double quiet);
