// The program between start-up and its end: title screen, game and name entry in turn.
#pragma once
#include "menu/main_menu.h"

// One visit: the title screen and, when the player chose to play, a game and its name entry.
MenuChoice runVisit();
// Visits until the player quits on the title screen, then closes the sound layer.
void runProgram();
