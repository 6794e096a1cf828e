// The title screen and the program's main loop.
#pragma once

// One visit of the title screen; returns after a game, ends the process on Escape.
void runMainMenu();
