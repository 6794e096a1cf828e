// A pad plugged in while the desktop sleeps through a quiet stretch: SDL finds new pads only when
// they are read (SDL_GameControllerUpdate), and a quiet wait reads them only when it wakes, so
// without a word from the system a pad plugged in would be noticed up to a quiet wait's length later.
#pragma once

// Calls `changed` from a thread of its own whenever a device appears in `folder` (the input
// devices' /dev/input) or its permissions change, as udev sets them just after. False where it
// cannot watch (no such folder; other systems, where SDL's wait hears of new devices itself).
bool watchDevices(const char* folder, void (*changed)());
