// The game's passes paced by the display's frames, as the browser page runs them: a pause moves the
// game's clock on by its length and hands the page back only once that clock is ahead of real
// time, so the passes due since the last frame run back to back at each frame and the page wakes
// once per frame. Game time is unchanged: the game reads only this clock. Plain arithmetic on two
// clocks, so the headless backend replays it with a scripted real clock.
//
// The desktop paces the same way, but its wait ends at the display's next refresh or at the next
// input, whichever comes first, and a wake is a frame: the passes then run up to the wake's time.
// An input acts once the game's clock has reached the real time it arrived at, so a key acts at
// its own game time and the passes before it see the keys as they were.
// Until its picture is shown (or a refresh has gone by) the passes after an input keep pace with
// real time, so that the picture it changes is shown at once, not at the next refresh; they may
// run ANSWER_LEAD_SECONDS ahead of it meanwhile, so that neither the input nor its picture waits
// for a pass's millisecond of real time.
#pragma once

// A frame that comes late (a busy or throttled page) catches up this much of the game's time in
// passes; the rest of the gap is skipped, as if the program had been stopped.
inline constexpr double CATCH_UP_SECONDS = 0.1;
// However far behind the passes are, they keep the page no longer than this before a frame: a
// device too slow for them still gets a picture and the browser's events.
inline constexpr double BUSY_SECONDS = 0.05;
// How far ahead of real time the passes may run while an input waits to act or its picture to be
// shown (the desktop's pacing).
inline constexpr double ANSWER_LEAD_SECONDS = 0.002;
// The desktop sleeps through at most this much of a quiet stretch at once (a paused game is quiet
// for ever).
inline constexpr double LONGEST_REST_SECONDS = 1.0;

struct FramePacing {
    double clock = 0;    // seconds: the game's time, what timerSeconds reads
    double resumed = 0;  // real seconds at which the passes of this frame began
};

// The game's clock starts at the real time.
FramePacing startPacing(double realSeconds);
// A pause of the game, at the real time: its clock moves on by the pause. True when the page is
// handed back until a frame lets the game go on (frameResumes): the clock is ahead of real time,
// or the passes have kept the page for BUSY_SECONDS.
bool pauseNeedsFrame(FramePacing& pacing, int milliseconds, double realSeconds);
// A frame at the real time: true when the game goes on at it, as real time has reached its clock.
// A gap of more than CATCH_UP_SECONDS behind real time is skipped.
bool frameResumes(FramePacing& pacing, double frameSeconds);

// Until when the desktop waits, its passes being ahead of real time, unless an input comes first:
// the clock itself during a long pause or while an input that arrived waits for the clock, else
// the display's first refresh at or after the clock, or after `quietUntil` where the passes said
// that nothing changes before it (at most LONGEST_REST_SECONDS ahead; refreshes fall on whole
// multiples of `refreshSeconds`). Real time when the passes are not ahead: no wait, only a look
// at the input. At the wake the passes of the quiet stretch run as after any other, the part of it
// more than CATCH_UP_SECONDS behind skipped: they would have done nothing.
double wakeDeadline(const FramePacing& pacing, bool untilClock, double realSeconds, double refreshSeconds,
                    double quietUntil = 0);
