// The game's passes paced by the display's frames, as the browser page runs them: a pause moves the
// game's clock on by its length and hands the page back only once that clock is ahead of real
// time, so the passes due since the last frame run back to back at each frame and the page wakes
// once per frame. Game time is unchanged: the game reads only this clock. Plain arithmetic on two
// clocks, so the headless backend replays it with a scripted real clock.
#pragma once

// A frame that comes late (a busy or throttled page) catches up this much of the game's time in
// passes; the rest of the gap is skipped, as if the program had been stopped.
inline constexpr double CATCH_UP_SECONDS = 0.1;
// However far behind the passes are, they keep the page no longer than this before a frame: a
// device too slow for them still gets a picture and the browser's events.
inline constexpr double BUSY_SECONDS = 0.05;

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
