// A cheap wait for the desktop's quiet waits with a gamepad open (backend_desktop.cpp): SDL's wait
// does not watch the pads, so such a wait wakes to read them at every refresh of the display; where
// the window is on X, sleeping in poll() on the X connection between those reads costs a fraction
// of SDL_WaitEventTimeout, which reads the connection a dozen times at each entry. Elsewhere
// (Wayland, Windows) there is none, and the wait goes through SDL's.
#pragma once

// Waits on the window's connection, the descriptor windowConnection found (sdl_reliances.h);
// false where there is none to wait on (-1, or not Linux).
bool openWindowWait(int connectionDescriptor);
void closeWindowWait();

// Ends the waitOnWindow under way, or the next one. Safe from any thread (the mixing thread's end
// of a stream): SDL's own wake of its wait goes to a wait of its own only.
void wakeWindowWait();

// Blocks until the window's connection has something to read, wakeWindowWait is called, or
// `milliseconds` pass; true if it was not the time. Only right after SDL's wait or a pump read all
// there was: what Xlib has already read into its queue is not seen here.
bool waitOnWindow(int milliseconds);
