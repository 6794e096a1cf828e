// Bringing the program up: services, sound, and the display chosen from the desktop.
#pragma once

// Starts every service in order and returns with the Screen open, or ends the process.
void startUp();
// Opens the 800 x 600 Screen fullscreen or windowed by the desktop's size and depth; returns only
// when the Screen is open.
void setupDisplay();
// The display choice: fullscreen when the desktop is at most 800 wide or under 24 bits deep.
bool wantsFullscreen(int desktopWidth, int desktopBitsPerPixel);
